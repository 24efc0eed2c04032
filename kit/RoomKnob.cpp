/*
 * Places a Knob at a given centre and diameter; for the small size it takes over bounds, hit area,
 * painting and labels, while other sizes defer to the base Knob. Wheel events are timed so that
 * quick runs of steps join one entry in the shared undo history when one is set.
 */
#include "kit/RoomKnob.h"

#include "kit/Palette.h"
#include "plugin/UndoHistory.h"
#include <cmath>

namespace bnrlkit
{
RoomKnob::RoomKnob (const pyrelkit::KitFonts& f, pyrelkit::Finish finish, pyrelkit::KnobSize s, juce::String name,
                    juce::Colour colour, juce::Point<float> c, float d)
    : pyrelkit::Knob (f, finish, s, name, colour), title (name), size (s), diameter (d), fonts (&f)
{
    if (s == pyrelkit::KnobSize::small)
    {
        // Margins of 20 px each side, 16 above and 17 below hold the labels: centre (100, 100) and
        // diameter 40 give bounds from (60, 64) to (140, 137).
        const auto left = (int) std::floor (c.x - d / 2.0f - 20.0f);
        const auto top = (int) std::floor (c.y - d / 2.0f - 16.0f);
        const auto right = (int) std::ceil (c.x + d / 2.0f + 20.0f);
        const auto bottom = (int) std::ceil (c.y + d / 2.0f + 17.0f);
        setBounds (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));
        centre = c - getPosition().toFloat();
    }
    else
    {
        Knob::diameter = d;
        setBounds (boundsFor (s, c, d));
        Knob::centre = c - getPosition().toFloat();
        centre = Knob::centre;
    }
}

void RoomKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // The gap runs from the previous event, not the first of the burst, so steady turning keeps
    // one burst going; the starting value of lastWheel makes the first event begin a new one.
    const auto previous = lastWheel;
    lastWheel = now;
    if (undoHistory != nullptr && now - previous < burstGapMs)
    {
        // The step joins the undo entry its burst already made.
        const bnrl::UndoHistory::ScopedSuspend suspend (*undoHistory);
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }
    juce::Slider::mouseWheelMove (e, wheel);
}

bool RoomKnob::hitTest (int x, int y)
{
    // Only points within 4 px outside the dial's rim hit, so the label strips above and below take
    // no clicks.
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= diameter / 2.0f + 4.0f;
}

void RoomKnob::paint (juce::Graphics& g)
{
    if (size != pyrelkit::KnobSize::small)
    {
        Knob::paint (g);
        return;
    }
    painter.draw (g, centre, diameter, proportion(), state());
    for (const auto& item : kitLayout())
        item.draw (g);
}

void RoomKnob::valueChanged() { repaint(); }

pyrelkit::Layout RoomKnob::kitLayout() const
{
    if (size != pyrelkit::KnobSize::small)
        return layout();

    const auto& p = pyrel::palette();
    const auto h = diameter / 2.0f;
    pyrelkit::TextItem name;
    name.text = title.toUpperCase();
    name.font = fonts->get (true, 11.0f, 0.16f);
    name.area = { centre.x - 40.0f, centre.y - h - 15.0f, 80.0f, 14.0f };
    name.colour = isEnabled() ? p.text : p.textDim;

    pyrelkit::TextItem value;
    // Without valueText the label stays empty and TextItem::draw skips it.
    value.text = valueText ? valueText (getValue()).toUpperCase() : juce::String();
    value.font = fonts->get (false, 10.0f, 0.1f);
    value.area = { centre.x - 40.0f, centre.y + h + 3.0f, 80.0f, 13.0f };
    value.colour = p.textDim;
    return { name, value };
}
} // namespace bnrlkit
