#pragma once

#include "kit/Fonts.h"
#include "kit/PyrelTextItem.h"
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrel
{
// The round power key at the right of the footer with its "ENGAGE" label.
class EngageKey : public juce::Button
{
public:
    explicit EngageKey (const Fonts& fonts);

    Layout layout() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;

    bool engaged = true;
    std::function<void()> onMenuClick;
    const Fonts* fonts;

protected:
    void paintButton (juce::Graphics&, bool over, bool down) override;

private:
    // A context click is in progress; its drag and release must not press the key.
    bool menuClick = false;
};
} // namespace pyrel
