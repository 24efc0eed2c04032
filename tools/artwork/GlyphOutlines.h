#pragma once

#include <juce_graphics/juce_graphics.h>

// The logo's letters as outlines in the logo's own coordinates, and their SVG path text.
class GlyphOutlines
{
public:
    // The word set in the typeface with capitals capHeight high on the baseline and its ink
    // centred on centreX, letter-spaced so the left ink edge of letter anchorIndex lands on
    // anchorX (so a stroke of that letter meets a shape drawn at a fixed place).
    static juce::Path word (const juce::Typeface::Ptr& face, const juce::String& text, float capHeight,
                            float baseline, float centreX, int anchorIndex, float anchorX);
    // Absolute M, L, C and Z commands; quadratic segments become cubic ones.
    static juce::String toSvg (const juce::Path& path);

private:
    static juce::GlyphArrangement set (const juce::Typeface::Ptr& face, const juce::String& text, float height,
                                       float kerning);
    static juce::Path outline (juce::GlyphArrangement glyphs);
};
