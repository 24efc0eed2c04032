#pragma once

#include "kit/KitFonts.h"
#include "kit/KnobLayout.h"
#include "kit/KnobPainter.h"
#include "kit/KnobTexts.h"
#include "kit/MenuClickable.h"
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrelkit
{
// A rotary slider painted by its KnobPainter, with its labels around it. Right-clicks and
// control-clicks go to onMenuClick and never move the value.
class Knob : public MenuClickable<juce::Slider>
{
public:
    Knob (const KitFonts& fonts, Finish finish, KnobSize size, juce::String name, juce::Colour colour);

    // Component bounds of a large or medium knob of diameter d centred at centre.
    static juce::Rectangle<int> boundsFor (KnobSize size, juce::Point<float> centre, float d);

    State state() const;
    Layout layout() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    KnobPainter painter;
    KnobTexts texts;
    std::function<juce::String (double)> valueText;
    std::function<juce::String (double)> captionText;
    const KitFonts* fonts;
    KnobSize size;
    float diameter = 160.0f;
    juce::Point<float> centre;
    bool learning = false;

protected:
    // The value as a fraction of the range, for the painter.
    float proportion() const;
};
} // namespace pyrelkit
