#pragma once

#include "kit/Fonts.h"
#include "kit/PyrelTextItem.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrel
{
// The header's preset name with its source tag at the right.
class PresetField : public juce::Button
{
public:
    explicit PresetField (const Fonts& fonts);

    Layout layout() const;

    const Fonts* fonts;
    juce::String presetName;
    juce::String tag;

protected:
    void paintButton (juce::Graphics&, bool over, bool down) override;
};
} // namespace pyrel
