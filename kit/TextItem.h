#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace pyrelkit
{
// One kit label: upper-cased text in a font and area, optionally embossed.
struct TextItem
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification { juce::Justification::centred };
    juce::Colour colour;
    bool emboss = false;
    juce::Colour embossColour { juce::Colours::black.withAlpha (0.42f) };

    void draw (juce::Graphics&) const;
};

// The labels of one paint, in drawing order.
using Layout = std::vector<TextItem>;
} // namespace pyrelkit
