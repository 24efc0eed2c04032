/*
 * Builds the footer key as an icon-less Key whose component name and accessible title come from
 * name, separate from its visible label.
 */
#include "kit/FootKey.h"

namespace bnrlkit
{
FootKey::FootKey (const pyrelkit::KitFonts& kitFonts, pyrelkit::Finish keyFinish, juce::String name,
                  juce::String label, juce::Colour litColour, bool withLamp)
    : MenuClickable (kitFonts, keyFinish, label, litColour, pyrelkit::Icon::none, withLamp)
{
    setName (name);
    setTitle (name);
}
} // namespace bnrlkit
