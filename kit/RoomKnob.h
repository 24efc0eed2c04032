#pragma once

#include "kit/Knob.h"

namespace bnrl
{
class UndoHistory;
}

namespace bnrlkit
{
// The product's knob: bounds per size, title-and-value labels for the small knob, and wheel
// bursts that make one undo step.
class RoomKnob : public pyrelkit::Knob
{
public:
    RoomKnob (const pyrelkit::KitFonts& fonts, pyrelkit::Finish finish, pyrelkit::KnobSize size, juce::String name,
              juce::Colour colour, juce::Point<float> centre, float d);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void valueChanged() override;

    pyrelkit::Layout kitLayout() const;

    // Wheel events closer together than this join the undo step of the burst they belong to.
    static constexpr double burstGapMs = 650.0;

    juce::String title;
    pyrelkit::KnobSize size;
    float diameter;
    bnrl::UndoHistory* undoHistory = nullptr;
    juce::Point<float> centre;
    const pyrelkit::KitFonts* fonts;
    double lastWheel = -1.0e9;
};
} // namespace bnrlkit
