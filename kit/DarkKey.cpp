/*
 * Paints a header key as a rounded body with an optional centred 18-point icon and optional text
 * from layout(). Setting lit switches to a filled light body with dark ink and no outline.
 * Disabling overrides the body and dims the ink.
 */
#include "kit/DarkKey.h"

#include "kit/Palette.h"

namespace pyrel
{
DarkKey::DarkKey (const Fonts& f, juce::String name, Icon i, juce::String t)
    : juce::Button (name), fonts (&f), icon (i), text (std::move (t))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (name);
    setWantsKeyboardFocus (false);
}

Layout DarkKey::layout() const
{
    if (text.isEmpty())
        return {};
    TextItem item;
    item.text = text;
    item.font = fonts->get (true, 12.0f, 0.06f);
    item.area = getLocalBounds().toFloat();
    item.justification = juce::Justification::centred;
    // The same ink rule as in paintButton, so text and icon always match.
    item.colour = lit ? palette().ink : palette().text.withAlpha (isEnabled() ? 1.0f : 0.35f);
    return { item };
}

void DarkKey::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto& p = palette();
    const auto b = getLocalBounds().toFloat();
    // A half-point inset keeps the one-point outline inside the bounds. jmax stops the size going
    // negative when the bounds are under a point.
    const juce::Rectangle<float> r (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                                    juce::jmax (b.getHeight() - 1.0f, 0.0f));
    auto body = lit ? p.text : over ? p.surfaceHover : p.surface;
    if (down)
        body = body.darker (0.15f);
    // Applied after hover and press, so a disabled key shows neither.
    if (! isEnabled())
        body = p.surface.withAlpha (0.6f);
    g.setColour (body);
    g.fillRoundedRectangle (r, 6.0f);
    if (! lit)
    {
        g.setColour (p.edge);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    const auto ink = lit ? p.ink : p.text.withAlpha (isEnabled() ? 1.0f : 0.35f);
    if (icon != Icon::none)
        drawIcon (g, icon, juce::Rectangle<float> (18.0f, 18.0f).withCentre (r.getCentre()), ink);
    // Empty text gives an empty layout, so an icon-only key draws nothing more here.
    for (const auto& item : layout())
        item.draw (g);
}
} // namespace pyrel
