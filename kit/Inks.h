#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pyrelkit
{
// The kit's neutral inks. One process-wide instance, never changed.
struct Inks
{
    juce::Colour light { 0xFFF4F4F5 };
    juce::Colour dim { 0xFFA7A9B0 };
    juce::Colour faint { 0xFF6C6E76 };
};

const Inks& inks();
} // namespace pyrelkit
