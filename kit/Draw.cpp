/*
 * Paints the kit's keys: a pearl body snapped to the physical pixel grid, an optional indicator
 * lamp at the left, and an upper-case label shrunk to fit. button runs keyBody, keyInk and
 * keyMetrics in turn, then text. keyMetrics is pure geometry, so drawing and tests get the same
 * numbers. A lit key takes its body colour from the caller, and its ink turns dark or white by
 * that colour's brightness.
 */
#include "kit/Draw.h"

#include <cmath>

namespace pyrelkit
{
namespace
{
const juce::Colour darkInk { 0xFF15171B };
const juce::Colour keyText { 0xFF24262C };

// Light lit colours take dark ink and a dark lamp; darker ones white.
juce::Colour inkOn (juce::Colour lit) { return lit.getPerceivedBrightness() > 0.62f ? darkInk : juce::Colours::white; }
} // namespace

float Draw::pixelScale (juce::Graphics& g)
{
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The floor keeps snap from dividing by zero or by a tiny scale.
    return s > 0.25f ? s : 0.25f;
}

// With v = 10.3 at scale 2, round(20.6) = 21, giving 10.5.
float Draw::snap (float v, float scale) { return std::round (v * scale) / scale; }

Draw::KeyMetrics Draw::keyMetrics (juce::Rectangle<float> r, bool lamp)
{
    KeyMetrics m;
    const auto w = r.getWidth();
    const auto h = r.getHeight();
    m.textArea = r;
    if (lamp)
    {
        // For a key 30 wide and 20 high: the strip is 18, the diameter 4.4 and the lamp centre at
        // x + 11.5. The text area starts at x + 18 and is 12 − 7 = 5 wide, and textHeight clamps
        // 8.4 up to 9.
        m.lampStrip = juce::jmin (w, 0.9f * h);
        m.lampDiameter = juce::jmax (0.22f * h, 4.0f);
        m.lampCentre = { r.getX() + 0.25f * h + juce::jmax (m.lampStrip - 0.25f * h, 0.0f) / 2.0f, r.getCentreY() };
        m.textArea = { r.getX() + m.lampStrip, r.getY(),
                       (w - m.lampStrip) - juce::jmin (w - m.lampStrip, 0.35f * h), h };
    }
    m.textHeight = juce::jlimit (9.0f, 12.0f, 0.42f * h);
    return m;
}

void Draw::button (juce::Graphics& g, const KitFonts& fonts, Finish finish, juce::Rectangle<float> r,
                   const juce::String& label, bool lit, const State& state, juce::Colour colour, Icon, bool lamp)
{
    keyBody (g, finish, r, lit, state, colour);
    const auto ink = keyInk (finish, lit, state, colour);
    const auto m = keyMetrics (r, lamp);
    if (lamp)
    {
        const auto d = m.lampDiameter;
        juce::Colour lampColour = juce::Colours::black.withAlpha (0.22f);
        // Only a lit, enabled key glows; otherwise the lamp is a faint dark dot.
        if (lit && ! state.disabled)
        {
            // The halo is 2.2 lamp diameters wide at 35 % alpha, drawn under the lamp itself.
            const auto glow = 2.2f * d;
            g.setColour (colour.withAlpha (0.35f));
            g.fillEllipse (m.lampCentre.x - glow / 2.0f, m.lampCentre.y - glow / 2.0f, glow, glow);
            lampColour = inkOn (colour);
        }
        g.setColour (lampColour);
        g.fillEllipse (m.lampCentre.x - d / 2.0f, m.lampCentre.y - d / 2.0f, d, d);
    }
    text (g, fonts, label, m.textArea, ink, m.textHeight);
}

void Draw::keyBody (juce::Graphics& g, Finish, juce::Rectangle<float> r, bool lit, const State& state,
                    juce::Colour colour)
{
    // The corner radius is 0.3 of the height, at most 7.
    const auto corner = juce::jmin (0.3f * r.getHeight(), 7.0f);
    const auto s = pixelScale (g);
    juce::Rectangle<float> snapped (snap (r.getX(), s), snap (r.getY(), s), snap (r.getWidth(), s),
                                    snap (r.getHeight(), s));
    if (state.down)
        snapped = snapped.translated (0.0f, 0.5f);
    // A disabled key fades the whole body, shadow and outline included, to 45 %.
    pearlBody (g, snapped, corner, lit, state, colour, state.disabled ? 0.45f : 1.0f);
}

void Draw::pearlBody (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool lit, const State& state,
                      juce::Colour colour, float alpha)
{
    const auto x = r.getX();
    const auto y = r.getY();
    const auto w = r.getWidth();
    const auto h = r.getHeight();

    // The shadow goes first and sits one point lower, so the body covers all of it but a strip at
    // the bottom.
    g.setColour (juce::Colours::black.withAlpha (0.35f * alpha));
    g.fillRoundedRectangle (x - 0.5f, y + 1.0f, w + 1.0f, h + 1.0f, corner);

    juce::Colour top, bottom, edge;
    float topLine;
    if (lit)
    {
        g.setColour (colour.withAlpha (0.3f * alpha));
        // The lit halo reaches 2.5 points past the body, with its corner widened by the same
        // amount to stay concentric.
        g.fillRoundedRectangle (x - 2.5f, y - 2.5f, w + 5.0f, h + 5.0f, corner + 2.5f);
        top = colour.brighter (0.15f);
        bottom = colour.darker (0.12f);
        topLine = 0.45f;
        edge = colour.darker (0.3f);
    }
    else
    {
        // An unlit key ignores colour and uses fixed colours, with a second pair on hover.
        top = juce::Colour (state.hover ? 0xFFFFFFFF : 0xFFFBFBFC);
        bottom = juce::Colour (state.hover ? 0xFFE9EBEF : 0xFFDFE2E7);
        topLine = 0.95f;
        edge = juce::Colour (0xFFAEB2BB);
    }

    g.setGradientFill (juce::ColourGradient (top.withMultipliedAlpha (alpha), x, y, bottom.withMultipliedAlpha (alpha),
                                             x, y + h, false));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colours::white.withAlpha (topLine * alpha));
    // The highlight sits one pixel below the top, inset by the corner radius so it stays off the
    // rounded ends.
    g.drawHorizontalLine ((int) std::floor (y + 1.0f), x + corner, x + w - corner);

    g.setColour (edge.withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), corner, 1.0f);
}

juce::Colour Draw::keyInk (Finish, bool lit, const State& state, juce::Colour colour)
{
    // Disabled wins over lit.
    if (state.disabled)
        return keyText.withAlpha (0.45f);
    return lit ? inkOn (colour) : keyText;
}

juce::Font Draw::labelFont (const KitFonts& fonts, const juce::String& upperText, float areaWidth, float height)
{
    auto font = fonts.get (true, height, 0.14f);
    const auto w = font.getStringWidthFloat (upperText);
    // Shrinks by width ratio with tighter tracking: at height 10, a 70-wide text in a 60-wide area
    // gives 52/70 ≈ 0.74, so height 7.4. The w > 0 test skips empty text.
    if (w > areaWidth - 8.0f && w > 0.0f)
        font = fonts.get (true, juce::jmax ((areaWidth - 8.0f) / w, 0.72f) * height, 0.1f);
    return font;
}

void Draw::text (juce::Graphics& g, const KitFonts& fonts, const juce::String& label, juce::Rectangle<float> area,
                 juce::Colour colour, float height)
{
    // Only the first newline splits. The rest goes through text again, so a further newline splits
    // that half in turn.
    const auto split = label.indexOfChar ('\n');
    if (split >= 0)
    {
        // At height 12 each line is 11.04 high in a 13.04 band; the bands meet at the area's
        // vertical centre.
        const auto h = 0.92f * height;
        const auto band = h + 2.0f;
        const auto mid = area.getCentreY();
        text (g, fonts, label.substring (0, split), { area.getX(), mid - band, area.getWidth(), band }, colour, h);
        text (g, fonts, label.substring (split + 1), { area.getX(), mid, area.getWidth(), band }, colour, h);
        return;
    }
    // Upper-cased before measuring, so the width checked is the width drawn.
    const auto upper = label.toUpperCase();
    g.setFont (labelFont (fonts, upper, area.getWidth(), height));
    g.setColour (colour);
    g.drawText (upper, area, juce::Justification::centred, false);
}
} // namespace pyrelkit
