#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pyrel
{
// The header's line-art icons.
enum class Icon
{
    none = 0,
    menu,
    save,
    previous,
    next,
    undo,
    redo,
    settings,
    help,
    power
};

// Draws an icon on an 18-unit grid fitted to the smaller side of the area.
void drawIcon (juce::Graphics&, Icon, juce::Rectangle<float> area, juce::Colour);
} // namespace pyrel
