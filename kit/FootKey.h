#pragma once

#include "kit/Key.h"
#include "kit/MenuClickable.h"

namespace bnrlkit
{
// The footer key: a pearl key whose context click goes to the editor instead of pressing it.
class FootKey : public pyrelkit::MenuClickable<pyrelkit::Key>
{
public:
    FootKey (const pyrelkit::KitFonts& fonts, pyrelkit::Finish finish, juce::String name, juce::String text,
             juce::Colour colour, bool lamp);
};
} // namespace bnrlkit
