#pragma once

#include "kit/Fonts.h"
#include "kit/MenuClickable.h"
#include "kit/PyrelTextItem.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrel
{
// The round power key at the right of the footer with its "ENGAGE" label.
class EngageKey : public pyrelkit::MenuClickable<juce::Button>
{
public:
    explicit EngageKey (const Fonts& fonts);

    Layout layout() const;

    bool hitTest (int x, int y) override;

    bool engaged = true;
    const Fonts* fonts;

protected:
    void paintButton (juce::Graphics&, bool over, bool down) override;
};
} // namespace pyrel
