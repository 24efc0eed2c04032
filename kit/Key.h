#pragma once

#include "kit/Draw.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrelkit
{
// A pearl push key with an optional indicator lamp; lit while its toggle state is on.
class Key : public juce::Button
{
public:
    Key (const KitFonts& fonts, Finish finish, juce::String text, juce::Colour colour, Icon icon, bool lamp);

    const KitFonts* fonts;
    Finish finish;
    juce::Colour colour;
    Icon icon;
    bool lamp;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
} // namespace pyrelkit
