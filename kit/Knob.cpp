/*
 * Sets up a JUCE rotary slider as a kit knob and paints it. KnobPainter draws the disc, arc and
 * pointer, and knobLayout's labels go on top. State is rebuilt on every paint, so the mouse and
 * focus handlers only need to repaint.
 */
#include "kit/Knob.h"

#include <cmath>

namespace pyrelkit
{
namespace
{
// Pixels of mouse travel for the full range: smaller knobs need less travel.
int dragPixelsFor (KnobSize size)
{
    switch (size)
    {
        case KnobSize::medium: return 220;
        case KnobSize::small: return 160;
        case KnobSize::large:
        default: return 260;
    }
}

} // namespace

Knob::Knob (const KitFonts& f, Finish finish, KnobSize s, juce::String name, juce::Colour colour)
    : painter (finish, s, colour), fonts (&f), size (s)
{
    texts.name = name;
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The painter's angles span 1.5π radians; the final true makes dragging stop at the ends
    // instead of wrapping around.
    setRotaryParameters (painter.startAngle, painter.endAngle, true);
    // A large knob needs 260 px of drag to go from minimum to maximum.
    setMouseDragSensitivity (dragPixelsFor (s));
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setPopupDisplayEnabled (false, false, nullptr);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setName (name);
    setTitle (name);
    setWantsKeyboardFocus (true);
}

juce::Rectangle<int> Knob::boundsFor (KnobSize size, juce::Point<float> c, float d)
{
    const auto h = d / 2.0f;
    const bool large = size == KnobSize::large;
    // Extends 40 px on each side to hold the d + 80 wide name and caption rows. A large knob with
    // d = 160 at (100, 100) gives (-20, -8) to (220, 226).
    const auto area = juce::Rectangle<float>::leftTopRightBottom (c.x - h - 40.0f, c.y - h - (large ? 28.0f : 23.0f),
                                                                  c.x + h + 40.0f, c.y + h + (large ? 46.0f : 22.0f));
    return area.getSmallestIntegerContainer();
}

State Knob::state() const
{
    State s;
    // Hover and press are hidden while menuClick is set, so a context click does not light the
    // knob.
    s.hover = isMouseOverOrDragging() && ! menuClick;
    s.down = isMouseButtonDown() && ! menuClick;
    s.disabled = ! isEnabled();
    // Focus shows only while the mouse is away, so a knob under the pointer shows no focus ring.
    s.focused = hasKeyboardFocus (false) && ! isMouseOverOrDragging();
    s.learning = learning;
    return s;
}

Layout Knob::layout() const
{
    auto t = texts;
    if (valueText)
        t.value = valueText (getValue());
    if (captionText)
        t.caption = captionText (getValue());
    return knobLayout (*fonts, painter.finish, size, centre, diameter, t, state(), painter.colour, painter.insideInk());
}

float Knob::proportion() const
{
    if (getRange().getLength() <= 0.0)
        return 0.0f;
    // The slider's mapping (skew included) is only offered non-const; it does not modify the slider.
    return (float) const_cast<Knob&> (*this).valueToProportionOfLength (getValue());
}

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    MenuClickable::mouseUp (e);
    repaint();
}

bool Knob::hitTest (int x, int y)
{
    // Only the disc plus a 4 px margin takes clicks. At the default diameter of 160 that is 84 px
    // from the centre, so the labels outside it do not take clicks.
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= diameter / 2.0f + 4.0f;
}

void Knob::paint (juce::Graphics& g)
{
    painter.draw (g, centre, diameter, proportion(), state());
    for (const auto& item : layout())
        item.draw (g);
}

void Knob::focusGained (FocusChangeType) { repaint(); }
void Knob::focusLost (FocusChangeType) { repaint(); }
} // namespace pyrelkit
