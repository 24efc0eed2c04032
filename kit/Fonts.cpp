/*
 * Keeps the regular and bold typefaces in slots 0 and 1 and passes sizing to FontRule::make, so
 * editor fonts share the kit's fallback and kerning rule.
 */
#include "kit/Fonts.h"

#include "kit/FontRule.h"
#include "plugin/Resources.h"

namespace pyrel
{
Fonts::Fonts (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold)
    : faces { std::move (regular), std::move (bold) }
{
}

Fonts Fonts::fromResources()
{
    return { FontRule::loadFace ("DMSans-Regular.ttf"), FontRule::loadFace ("DMSans-Bold.ttf") };
}

juce::Font Fonts::get (bool bold, float height, float kerning) const
{
    return FontRule::make (faces[bold ? 1 : 0], bold, height, kerning);
}
} // namespace pyrel
