#pragma once

#include <juce_graphics/juce_graphics.h>

// The logo's letters as outlines in the logo's own coordinates, and their SVG path text.
class GlyphOutlines
{
public:
    // The word set in the typeface with capitals capHeight high on the baseline, letter-spaced
    // so the ink spans inkWidth, centred on centreX.
    static juce::Path word (const juce::Typeface::Ptr& face, const juce::String& text, float capHeight,
                            float baseline, float inkWidth, float centreX);
    // Absolute M, L, C and Z commands; quadratic segments become cubic ones.
    static juce::String toSvg (const juce::Path& path);

private:
    static juce::Path set (const juce::Typeface::Ptr& face, const juce::String& text, float height, float kerning);
};
