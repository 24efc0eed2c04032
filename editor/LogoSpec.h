#pragma once

#include <juce_graphics/juce_graphics.h>

namespace motion
{
// The wordmark in its own coordinates (1 unit = 1 canvas point): letter outlines, the dot on
// the orbit line, the one stroke drawn without the slit, and the orbit circle's geometry.
struct LogoSpec
{
    juce::Path glyphs, dot, stem;
    float capHeight = 35.0f;
    float baseline = 56.0f;
    juce::Point<float> arcCentre { 180.0f, 3512.99f };
    float arcRadius = 3478.99f;
    float slit = 0.9f;

    static LogoSpec fromHeader();

    void draw (juce::Graphics&, juce::Point<float> origin, juce::Colour colour, float level) const;
    // Everything above the cut (above = true) or below it.
    juce::Path side (juce::Point<float> origin, bool above) const;
    // A ring of width 2 * halfWidth along the orbit line.
    juce::Path band (juce::Point<float> origin, float halfWidth) const;
};
} // namespace motion
