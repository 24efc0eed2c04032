#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace pyrel
{
// One label of a header widget (or the logo): text, font, area, placement and colour.
struct TextItem
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification { juce::Justification::centred };
    juce::Colour colour;

    // Bounds of the glyph outlines as they are drawn into the area (one line, curtailed to its width).
    juce::Rectangle<float> ink() const;
    // One line in the area, in its colour.
    void draw (juce::Graphics&) const;
};

// A widget's labels for one paint, in drawing order.
using Layout = std::vector<TextItem>;
} // namespace pyrel
