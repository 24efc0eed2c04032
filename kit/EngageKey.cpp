/*
 * Draws the engage control: a 34-point round power button at the right edge, with ENGAGE
 * right-aligned in the space to its left. Only a band around the circle takes clicks, not the
 * label. engaged selects a filled light circle with a dark icon, or an outlined surface circle
 * with a dimmed icon.
 */
#include "kit/EngageKey.h"

#include "kit/Icon.h"
#include "kit/Palette.h"

namespace pyrel
{
EngageKey::EngageKey (const Fonts& f) : MenuClickable ("Engage"), fonts (&f)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Engage");
    setWantsKeyboardFocus (false);
}

Layout EngageKey::layout() const
{
    TextItem label;
    label.text = "ENGAGE";
    label.font = fonts->get (true, 11.0f, 0.16f);
    // The label stops 50 points short of the right edge, leaving a 14-point gap before the circle,
    // which starts 36 points in.
    label.area = { 0.0f, 0.0f, (float) getWidth() - 50.0f, (float) getHeight() };
    label.justification = juce::Justification::centredRight;
    label.colour = palette().text;
    return { label };
}

bool EngageKey::hitTest (int x, int y)
{
    const auto w = (float) getWidth();
    const auto mid = (float) getHeight() / 2.0f;
    const auto px = (float) x;
    const auto py = (float) y;
    // A 42-point square around the circle, reaching 2 points past the right edge. At 120 by 40 it
    // accepts x from 80 to 121 and y from −1 to 40.
    return w - 40.0f <= px && px < w + 2.0f && mid - 21.0f <= py && py < mid + 21.0f;
}

void EngageKey::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto& p = palette();
    // The circle sits 2 points in from the right edge and is centred vertically.
    const juce::Rectangle<float> b ((float) getWidth() - 36.0f, (float) getHeight() / 2.0f - 17.0f, 34.0f, 34.0f);
    juce::Colour iconInk;
    if (engaged)
    {
        g.setColour (down ? p.text.darker (0.15f) : p.text);
        g.fillEllipse (b);
        iconInk = p.ink;
    }
    else
    {
        g.setColour (over ? p.surfaceHover : p.surface);
        g.fillEllipse (b);
        g.setColour (p.edge.brighter (0.3f));
        // Drawn half a point in at diameter 33, so the one-point stroke stays within the 34-point
        // fill.
        g.drawEllipse (b.getX() + 0.5f, b.getY() + 0.5f, 33.0f, 33.0f, 1.0f);
        iconInk = p.textDim;
    }
    // The 18-point icon is centred in the circle: 8 + 18 + 8 = 34.
    drawIcon (g, Icon::power, { b.getX() + 8.0f, b.getY() + 8.0f, 18.0f, 18.0f }, iconInk);
    for (const auto& item : layout())
        item.draw (g);
}
} // namespace pyrel
