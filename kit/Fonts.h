#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pyrel
{
// The two embedded typefaces (0 regular, 1 bold) and the one rule every editor font is made by.
// Copies share the typefaces.
class Fonts
{
public:
    Fonts() = default;
    Fonts (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold);

    // The embedded DM Sans faces; a face missing from the resources leaves its slot empty.
    static Fonts fromResources();

    juce::Font get (bool bold, float height, float kerning) const;

    juce::Typeface::Ptr faces[2];
};
} // namespace pyrel
