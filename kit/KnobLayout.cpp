/*
 * Turns a knob's texts into positioned, upper-cased TextItems; the small size uses the medium
 * numbers. The value string splits into number and unit. The number is sized from KnobGeometry's
 * face radius and shrunk to fit, and its ink depends on the inside colour and on the pressed and
 * disabled states.
 */
#include "kit/KnobLayout.h"

#include "kit/Inks.h"
#include "kit/KnobGeometry.h"

namespace pyrelkit
{
namespace
{
// Per-size numbers: medium first, large second.
struct Sizes
{
    float nameHeight, nameRise, numberScale, numberFit, unitHeight, captionHeight, captionGap, captionBox, legendHeight;
};
constexpr Sizes medium { 11.0f, 21.0f, 0.56f, 1.4f, 8.0f, 9.5f, 3.0f, 12.0f, 8.5f };
constexpr Sizes large { 12.5f, 26.0f, 0.40f, 1.3f, 10.0f, 10.5f, 6.0f, 14.0f, 9.5f };

void add (Layout& items, const juce::String& text, juce::Font font, juce::Rectangle<float> area,
          juce::Justification justification, juce::Colour colour, bool emboss,
          juce::Colour embossColour = juce::Colours::black.withAlpha (0.42f))
{
    // Empty strings add no item, so absent texts add nothing to draw.
    if (text.isEmpty())
        return;
    TextItem item;
    item.text = text.toUpperCase();
    item.font = font;
    item.area = area;
    item.justification = justification;
    item.colour = colour;
    item.emboss = emboss;
    item.embossColour = embossColour;
    items.push_back (item);
}
} // namespace

Layout knobLayout (const KitFonts& fonts, Finish finish, KnobSize size, juce::Point<float> c, float d,
                   const KnobTexts& texts, const State& state, juce::Colour colour, juce::Colour inside)
{
    const auto& z = size == KnobSize::large ? large : medium;
    const auto h = d / 2.0f;
    const auto nameInk = state.disabled ? inks().faint : inks().light;
    const auto valueInk = state.disabled ? inks().faint
                          : state.down   ? colour.interpolatedWith (juce::Colours::white, 0.35f)
                                         : inks().light;
    Layout items;

    add (items, texts.name, fonts.get (true, z.nameHeight, 0.18f),
         { c.x - h - 40.0f, c.y - h - z.nameRise, d + 80.0f, z.nameHeight + 4.0f }, juce::Justification::centred,
         nameInk, true);

    // Splits at the first space: "12.5 dB" gives number "12.5" and unit "dB"; with no space, the
    // whole string is the number.
    const auto space = texts.value.indexOfChar (' ');
    const auto number = space < 0 ? texts.value : texts.value.substring (0, space);
    const auto unit = space < 0 ? juce::String() : texts.value.substring (space + 1);

    const auto f = KnobGeometry::make (finish, d, size).faceRadius;
    // The number starts at numberScale times the face radius and shrinks when it is wider than
    // numberFit times that radius, but never below 0.55 of its height. For a large knob with d =
    // 160, a 120 px wide number at height 26 against a fit of 84.5 scales by 0.70.
    auto vh = z.numberScale * f;
    const auto w = fonts.get (true, vh, 0.0f).getStringWidthFloat (number.toUpperCase());
    if (w > z.numberFit * f && w > 0.0f)
        vh *= juce::jmax (z.numberFit * f / w, 0.55f);

    // dark holds only for a non-transparent inside colour with perceived brightness under 0.5. It
    // makes the pressed ink a darker shade and the emboss white.
    const bool dark = ! inside.isTransparent() && inside.getPerceivedBrightness() < 0.5f;
    auto numberInk = inside.isTransparent() ? valueInk : inside;
    if (state.disabled)
        numberInk = inks().faint;
    else if (state.down)
        numberInk = dark ? colour.darker (0.45f) : colour.interpolatedWith (juce::Colours::white, 0.35f);
    const auto embossColour = dark ? juce::Colours::white.withAlpha (0.35f) : juce::Colours::black.withAlpha (0.42f);

    // With a unit, the number box rises to c.y - 0.75 vh, so its 1.2 vh height ends at c.y + 0.45
    // vh, where the unit row starts. Without a unit, the box is centred, from -0.6 vh to +0.6 vh.
    const auto q = unit.isNotEmpty() ? 0.75f : 0.6f;
    add (items, number, fonts.get (true, vh, 0.0f), { c.x - 0.9f * f, c.y - q * vh, 1.8f * f, 1.2f * vh },
         juce::Justification::centred, numberInk, true, embossColour);
    add (items, unit, fonts.get (true, z.unitHeight, 0.16f), { c.x - 0.8f * f, c.y + 0.45f * vh, 1.6f * f, 12.0f },
         juce::Justification::centred, numberInk.withAlpha (dark ? 0.75f : 0.7f), true, embossColour);

    add (items, texts.caption, fonts.get (false, z.captionHeight, 0.14f),
         { c.x - h - 40.0f, c.y + h + z.captionGap, d + 80.0f, z.captionBox }, juce::Justification::centred,
         inks().dim, true);

    const auto legendFont = fonts.get (false, z.legendHeight, 0.1f);
    // Legends are 56 px wide and sit beside the arc's ends, 0.86 of the radius below the centre:
    // the minimum is right-aligned on the left and the maximum left-aligned on the right.
    add (items, texts.minLegend, legendFont, { c.x - 0.7f * h - 62.0f, c.y + 0.86f * h - 6.0f, 56.0f, 12.0f },
         juce::Justification::centredRight, inks().dim, true);
    add (items, texts.maxLegend, legendFont, { c.x + 0.7f * h + 6.0f, c.y + 0.86f * h - 6.0f, 56.0f, 12.0f },
         juce::Justification::centredLeft, inks().dim, true);
    return items;
}
} // namespace pyrelkit
