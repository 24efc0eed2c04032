#pragma once

#include "kit/Fonts.h"
#include "kit/Icon.h"
#include "kit/PyrelTextItem.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrel
{
// A flat header key showing an icon or a short text; light when lit.
class DarkKey : public juce::Button
{
public:
    DarkKey (const Fonts& fonts, juce::String name, Icon icon, juce::String text);

    Layout layout() const;

    bool lit = false;
    const Fonts* fonts;
    Icon icon;
    juce::String text;

protected:
    void paintButton (juce::Graphics&, bool over, bool down) override;
};
} // namespace pyrel
