/*
 * Declares the fixed colour set and palette(), through which the meter, the look and feel and the
 * preset field read their colours.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pyrel
{
// The editor's twelve colours. One process-wide instance, never changed.
struct Palette
{
    juce::Colour bar { 0xFF000000 };
    juce::Colour surface { 0xFF1B1B1D };
    juce::Colour surfaceHover { 0xFF2A2A2E };
    juce::Colour edge { 0xFF2E2E33 };
    juce::Colour text { 0xFFF4F4F4 };
    juce::Colour textDim { 0xFFA9ABB0 };
    juce::Colour ink { 0xFF000000 };
    juce::Colour accent { 0xFFB58CFF };
    juce::Colour amber { 0xFFFFB020 };
    juce::Colour panel { 0xFF121214 };
    juce::Colour outline { 0xFF34353A };
    juce::Colour divider { 0xFF2A2B30 };
};

// Returns the one shared instance; the reference stays valid for the whole process.
const Palette& palette();
} // namespace pyrel
