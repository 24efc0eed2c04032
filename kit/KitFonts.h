#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pyrelkit
{
// The kit's font source: same faces and same rule as pyrel::Fonts.
class KitFonts
{
public:
    KitFonts() = default;
    KitFonts (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold);

    // The embedded DM Sans faces; a face missing from the resources leaves its slot empty.
    static KitFonts fromResources();

    juce::Font get (bool bold, float height, float kerning) const;

    juce::Typeface::Ptr faces[2];
};
} // namespace pyrelkit
