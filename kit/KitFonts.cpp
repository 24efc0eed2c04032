/*
 * Keeps the kit's regular and bold typefaces in slots 0 and 1; get picks a slot by weight and
 * sizes it through pyrel::FontRule::make.
 */
#include "kit/KitFonts.h"

#include "kit/FontRule.h"

namespace pyrelkit
{
KitFonts::KitFonts (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold)
    : faces { std::move (regular), std::move (bold) }
{
}

KitFonts KitFonts::fromResources()
{
    return { pyrel::FontRule::loadFace ("DMSans-Regular.ttf"), pyrel::FontRule::loadFace ("DMSans-Bold.ttf") };
}

juce::Font KitFonts::get (bool bold, float height, float kerning) const
{
    return pyrel::FontRule::make (faces[bold ? 1 : 0], bold, height, kerning);
}
} // namespace pyrelkit
