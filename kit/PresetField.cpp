/*
 * Paints the header's preset button as a rounded surface box whose fill follows hover and press.
 * The upper-cased preset name sits on the left and the upper-cased source tag is right-aligned.
 * layout measures the tag first so the name's area ends short of it, and paintButton draws both
 * items as single fitted lines.
 */
#include "kit/PresetField.h"

#include "kit/Palette.h"

namespace pyrel
{
PresetField::PresetField (const Fonts& f) : juce::Button ("Preset"), fonts (&f)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Preset");
    setWantsKeyboardFocus (false);
}

Layout PresetField::layout() const
{
    const auto& p = palette();
    const auto b = getLocalBounds().toFloat();
    const auto tagText = tag.toUpperCase();
    const auto tagFont = fonts->get (true, 9.0f, 0.18f);
    const auto t = tagFont.getStringWidthFloat (tagText);

    TextItem name;
    name.text = presetName.toUpperCase();
    name.font = fonts->get (true, 13.0f, 0.06f);
    // The name width is the box minus 12 px of left padding, minus the tag width plus 30; at width
    // 200 with a 40 px tag that is 118 px, and it never drops below zero.
    name.area = { b.getX() + 12.0f, b.getY(), juce::jmax (juce::jmax (b.getWidth() - 12.0f, 0.0f) - (t + 30.0f), 0.0f),
                  b.getHeight() };
    name.justification = juce::Justification::centredLeft;
    name.colour = p.text;

    TextItem source;
    source.text = tagText;
    source.font = tagFont;
    source.area = { b.getX() + b.getWidth() - 16.0f - t, b.getY(), juce::jmax (t + 4.0f, 0.0f), b.getHeight() };
    source.justification = juce::Justification::centredRight;
    source.colour = p.textDim;
    return { name, source };
}

void PresetField::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto& p = palette();
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    g.setColour (down ? p.surface.darker (0.15f) : over ? p.surfaceHover : p.surface);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (p.edge);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
    for (const auto& item : layout())
    {
        g.setColour (item.colour);
        g.setFont (item.font);
        // The fitted text may squeeze to 80 % width before it is shortened.
        g.drawFittedText (item.text, item.area.toNearestInt(), item.justification, 1, 0.8f);
    }
}
} // namespace pyrel
