/*
 * Paints a pearl Key by turning the button's hover, press and enabled flags into a State and
 * passing them to Draw::button, with the toggle state as lit.
 */
#include "kit/Key.h"

namespace pyrelkit
{
Key::Key (const KitFonts& f, Finish fin, juce::String label, juce::Colour c, Icon i, bool withLamp)
    : juce::Button (label), fonts (&f), finish (fin), colour (c), icon (i), lamp (withLamp)
{
    setButtonText (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (label);
}

void Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    State state;
    state.hover = highlighted;
    state.down = down;
    state.disabled = ! isEnabled();
    const auto b = getLocalBounds().toFloat();
    // Insets the body by half a pixel left and right and one pixel top and bottom, never below
    // zero; a 40x20 key paints a 39x18 body at (0.5, 1).
    const juce::Rectangle<float> body (b.getX() + 0.5f, b.getY() + 1.0f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                                       juce::jmax (b.getHeight() - 2.0f, 0.0f));
    Draw::button (g, *fonts, finish, body, getButtonText(), getToggleState(), state, colour, icon, lamp);
}
} // namespace pyrelkit
