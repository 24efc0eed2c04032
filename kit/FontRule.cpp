/*
 * Makes editor fonts from embedded typefaces: loadFace turns a resource into a typeface or null,
 * and make sizes it, falling back to the default font.
 */
#include "kit/FontRule.h"

#include "plugin/Resources.h"

namespace pyrel
{
juce::Font FontRule::make (const juce::Typeface::Ptr& face, bool bold, float height, float kerning)
{
    // With a face, the bold flag is not read, because the caller already chose the weighted face;
    // without one, the flag picks bold or plain.
    auto font = face != nullptr ? juce::Font (face).withHeight (height)
                                : juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    if (kerning != 0.0f)
        font.setExtraKerningFactor (kerning);
    return font;
}

juce::Typeface::Ptr FontRule::loadFace (const char* fileName)
{
    const auto data = BNRLResources::get (fileName);
    if (! data.exists())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.data, data.size);
}
} // namespace pyrel
