/*
 * Paints a knob in two layers. ensureCache renders the track, drop shadow, pearl face and sheen
 * into baseImage at the device pixel scale, and reuses it while scale, diameter and finish stay
 * the same. draw blits that image, then strokes the value arc, pointer and rings live on top
 * around the same centre; bipolar only changes where the live arc starts.
 */
#include "kit/KnobPainter.h"

#include "kit/Draw.h"
#include "kit/Inks.h"
#include <cmath>

namespace pyrelkit
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

const juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::Path arcPath (juce::Point<float> c, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
    return p;
}

void strokeCircle (juce::Graphics& g, juce::Point<float> c, float radius, float thickness)
{
    g.drawEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius, thickness);
}
} // namespace

KnobPainter::KnobPainter (Finish f, KnobSize s, juce::Colour c)
    : finish (f), size (s), colour (c), startAngle (1.25f * pi), endAngle (2.75f * pi)
{
}

juce::Colour KnobPainter::insideInk() const { return juce::Colour (0xFF1D1F24); }

void KnobPainter::draw (juce::Graphics& g, juce::Point<float> centre, float diameter, float proportion,
                        const State& state)
{
    const auto s = Draw::pixelScale (g);
    const auto geometry = KnobGeometry::make (finish, diameter, size);
    ensureCache (geometry, s);

    // The image's top-left is snapped at scale s, and the live centre c is taken from that snapped
    // corner so the arc and pointer stay concentric with the cached face.
    const juce::Point<float> t (Draw::snap (centre.x - imageSize / 2.0f, s), Draw::snap (centre.y - imageSize / 2.0f, s));
    const auto c = t + juce::Point<float> (imageSize / 2.0f, imageSize / 2.0f);
    // A non-finite value draws as the minimum rather than a path of NaNs.
    const auto v = std::isfinite (proportion) ? juce::jlimit (0.0f, 1.0f, proportion) : 0.0f;

    // Only the cached base dims when disabled. Opacity is reset before the live parts, which use
    // faint inks instead.
    g.setOpacity (state.disabled ? 0.45f : 1.0f);
    g.drawImageTransformed (baseImage, juce::AffineTransform::scale (1.0f / s).translated (t));
    g.setOpacity (1.0f);

    drawArc (g, c, geometry, v, state);
    drawPointer (g, c, geometry, v, state);
    drawRim (g, c, geometry, state);
}

void KnobPainter::ensureCache (const KnobGeometry& geometry, float s)
{
    // The cache key is scale, diameter and finish. Colour, bipolar and the value are not baked
    // into the image, so they never force a rebuild.
    if (s == cachedScale && geometry.diameter == cachedDiameter && finish == cachedFinish && baseImage.isValid())
        return;

    cachedScale = s;
    cachedDiameter = geometry.diameter;
    cachedFinish = finish;
    // The image side covers the diameter plus the shadow spread and a 4 px margin on each side.
    // With d = 160 and spread 16 that is 200 logical px, or 400 physical px at s = 2.
    imageSize = std::ceil ((geometry.shadowSpread + 4.0f) * 2.0f + geometry.diameter);
    const auto n = juce::jmax (4, (int) std::ceil (imageSize * s));
    baseImage = juce::Image (juce::Image::ARGB, n, n, true);
    ++cacheBuilds;

    juce::Graphics g (baseImage);
    // Drawing in logical units under a scale-s transform fills the physical-resolution image; draw
    // undoes this with a 1/s scale.
    g.addTransform (juce::AffineTransform::scale (s));
    const juce::Point<float> c (imageSize / 2.0f, imageSize / 2.0f);
    paintBase (g, c, geometry);
    paintSheen (g, c, geometry);
}

void KnobPainter::paintBase (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry) const
{
    const auto track = arcPath (c, geometry.arcRadius, startAngle, endAngle);
    g.setColour (juce::Colours::black.withAlpha (0.26f));
    g.strokePath (track, roundStroke (geometry.trackWidth + 1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.strokePath (track, roundStroke (juce::jmax (0.45f * geometry.trackWidth, 1.0f)));

    const auto f = geometry.faceRadius;
    const auto spread = geometry.shadowSpread;
    const juce::Point<float> sc (c.x, c.y + 0.45f * spread);
    const auto outer = f + spread;
    const auto shade = juce::Colours::black.withAlpha (0.5f);
    // A radial shadow centred 0.45 spread below the face stays solid out to (f - 0.35 spread) /
    // outer, then fades to clear at outer. For d = 160 the stop is about 0.73 of 81 px; the clamp
    // keeps it between 0 and 0.99.
    juce::ColourGradient shadow (shade, sc, juce::Colours::transparentBlack, sc.translated (outer, 0.0f), true);
    shadow.addColour (juce::jlimit (0.0, 0.99, (double) ((f - 0.35f * spread) / outer)), shade);
    g.setGradientFill (shadow);
    g.fillEllipse (sc.x - outer, sc.y - outer, 2.0f * outer, 2.0f * outer);

    pearlDisc (g, c, f);
}

void KnobPainter::pearlDisc (juce::Graphics& g, juce::Point<float> c, float r)
{
    const auto disc = juce::Rectangle<float> (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    juce::ColourGradient face (juce::Colours::white, c.x - 0.35f * r, c.y - 0.45f * r, juce::Colour (0xFFD9DCE2),
                               c.x + 0.55f * r, c.y + 0.85f * r, true);
    face.addColour (0.55, juce::Colour (0xFFF3F4F6));
    g.setGradientFill (face);
    g.fillEllipse (disc);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x0AFFE9D2), c.x - r, c.y, juce::Colour (0x0AD2E4FF),
                                             c.x + r, c.y, false));
    g.fillEllipse (disc);

    g.setColour (juce::Colour (0xFFB9BDC6));
    const auto side = juce::jmax (2.0f * r - 1.0f, 0.0f);
    g.drawEllipse (c.x - r + 0.5f, c.y - r + 0.5f, side, side, 1.0f);
}

void KnobPainter::paintSheen (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry) const
{
    const auto r = geometry.faceRadius;
    // A soft highlight centred up and left fades to clear over 0.55 of the face radius. It is
    // filled over the disc inset by 1 px.
    const juce::Point<float> hc (c.x - 0.4f * r, c.y - 0.55f * r);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.85f), hc,
                                             juce::Colours::white.withAlpha (0.0f), hc.translated (0.55f * r, 0.0f), true));
    const auto side = juce::jmax (2.0f * r - 2.0f, 0.0f);
    g.fillEllipse (c.x - r + 1.0f, c.y - r + 1.0f, side, side);

    // The gradient is opaque at the top of the face and clear from 0.2 r above the centre
    // downward, so stroking the full circle lights only its upper rim.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, c.x, c.y - r, juce::Colours::white.withAlpha (0.0f),
                                             c.x, c.y - 0.2f * r, false));
    strokeCircle (g, c, r - 1.0f, 1.0f);
}

void KnobPainter::drawArc (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry, float v,
                           const State& state) const
{
    const auto span = endAngle - startAngle;
    // A bipolar knob fills from the middle of the sweep. For example, v = 0.25 puts a at 1.625π,
    // so the arc runs from 1.625π to 2π; min and max order the ends on either side of the origin.
    const auto origin = bipolar ? startAngle + span / 2.0f : startAngle;
    const auto a = startAngle + v * span;
    // Values within 0.002 radians of the origin draw no arc, shadow or glow.
    if (std::abs (a - origin) < 0.002f)
        return;

    const auto path = arcPath (c, geometry.arcRadius, juce::jmin (a, origin), juce::jmax (a, origin));
    const auto arcColour = state.disabled ? inks().faint : state.down ? colour.brighter (0.18f) : colour;
    if (! state.disabled)
    {
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.strokePath (path, roundStroke (geometry.arcWidth + 1.6f));
        if (geometry.glowWidth > 0.0f)
        {
            g.setColour (colour.withAlpha (state.down ? 0.256f : state.hover ? 0.2f : 0.16f));
            g.strokePath (path, roundStroke (geometry.glowWidth));
        }
    }
    g.setColour (arcColour);
    g.strokePath (path, roundStroke (geometry.arcWidth));
}

void KnobPainter::drawPointer (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry, float v,
                               const State& state) const
{
    // Uses the same angle convention as the arc, so the pointer lines up with the arc's end. It
    // spans 0.72 to 0.91 of the face radius, which is 46.8 to 59.15 px for a face radius of 65.
    const auto theta = startAngle + v * (endAngle - startAngle);
    const auto from = c.getPointOnCircumference (geometry.pointerFrom * geometry.faceRadius, theta);
    const auto to = c.getPointOnCircumference (geometry.pointerTo * geometry.faceRadius, theta);
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.setColour (state.disabled ? inks().faint : juce::Colour (0xFF23252B));
    g.strokePath (line, roundStroke (geometry.pointerWidth));
}

void KnobPainter::drawRim (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry,
                           const State& state) const
{
    if (state.hover && ! state.disabled)
    {
        g.setColour (juce::Colours::white.withAlpha (state.down ? 0.18f : 0.1f));
        strokeCircle (g, c, geometry.faceRadius, 1.0f);
    }
    // q lies 2.5 px outside the wider of the arc and track bands: 75 + 2 + 2.5 = 79.5 px for d =
    // 160.
    const auto q = juce::jmax (geometry.arcWidth, geometry.trackWidth) / 2.0f + geometry.arcRadius + 2.5f;
    if (state.focused)
    {
        g.setColour (colour.withAlpha (0.7f));
        strokeCircle (g, c, q, 1.0f);
    }
    // The learn ring is drawn after the focus ring, at the same radius and twice as thick, so it
    // covers it.
    if (state.learning)
    {
        g.setColour (juce::Colour (0xFFFFB020));
        strokeCircle (g, c, q, 2.0f);
    }
}
} // namespace pyrelkit
