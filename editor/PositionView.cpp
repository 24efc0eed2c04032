/*
 * Draws the top-down position view from caches keyed by pixel scale. build renders the scene art
 * and a separate ring layer. composeBackground blends the ring at one of ringSteps brightness
 * steps and adds the slot shadow and head marks. mainDot and trailDot render dot sprites on demand
 * for each elevation band and brightness step. show records the displayed direction, brightness
 * and trail lean and repaints only the old and new dot areas; paint draws the cached background,
 * then the trail and the dot. View coordinates are canvas coordinates minus viewTopLeft, so the
 * ring centre (480, 256) sits at (110, 110).
 */
#include "editor/PositionView.h"

#include "editor/LogoView.h"
#include "kit/Palette.h"

namespace
{
// The view's place and size on the canvas; the editor gives the component the same bounds, 370,
// 146, 220 by 220.
const juce::Point<float> viewTopLeft (370.0f, 146.0f);
constexpr float viewSide = 220.0f;

// Maps any angle into [-180, 180): 190 becomes -170 and -190 becomes 170.
float wrapDegrees (float d)
{
    d = std::fmod (d + 180.0f, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    return d - 180.0f;
}

// Rounds halves away from zero, as the dot placement wants.
int roundAway (float v) { return (int) std::round (v); }
} // namespace

PositionView::PositionView (SceneArt& a) : art (a)
{
    setName ("position");
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

// Elevation is clamped to ±90 and the radius shrinks as 86 cos(elevation), so overhead lands on
// the centre. Azimuth 0 points up and 90 to the right: azimuth 90 at elevation 0 gives (566, 256).
juce::Point<float> PositionView::canvasPoint (float azimuth, float elevation)
{
    const float e = elevation < -90.0f ? -90.0f : juce::jmin (elevation, 90.0f);
    const float r = 86.0f * std::cos (juce::degreesToRadians (e));
    const float a = juce::degreesToRadians (azimuth);
    return { 480.0f + r * std::sin (a), 256.0f - r * std::cos (a) };
}

juce::Point<float> PositionView::viewPoint (float azimuth, float elevation) const
{
    return canvasPoint (azimuth, elevation) - viewTopLeft;
}

// Elevations from -40 to 90 map onto 0..5 in steps of 26 degrees: 0 gives round(1.54) = 2 and 25
// gives round(2.5) = 3.
int PositionView::band (float elevation)
{
    if (elevation < -40.0f)
        return 0;
    const int k = (int) std::round ((juce::jmin (elevation, 90.0f) + 40.0f) / 130.0f * 5.0f);
    return juce::jlimit (0, 5, k);
}

// Band 0 gives 0.8 and band 5 gives 1.4, in steps of 0.12.
float PositionView::dotScale (int k) { return 0.8f + 0.6f * (float) k / 5.0f; }

// Every sprite and background depends on the pixel scale, so all are dropped here and rebuilt on
// demand.
void PositionView::build (float ps)
{
    builtScale = ps;
    for (auto& i : backgrounds) i = {};
    for (auto& i : dots) i = {};
    for (auto& i : trailDots) i = {};

    const int w = juce::jmax (juce::roundToInt (viewSide * ps), 1);
    const int h = juce::jmax (juce::roundToInt (viewSide * ps), 1);
    base = juce::Image (juce::Image::RGB, w, h, false);
    {
        juce::Graphics g (base);
        g.addTransform (juce::AffineTransform::scale (ps));
        art.draw (g, viewTopLeft);
    }

    ringLayer = {};
    if (art.ring.valid())
    {
        // The ring is drawn alone over black, so this layer holds only the light the ring adds.
        // Without a valid ring the layer stays invalid and blendRing skips it.
        ringLayer = juce::Image (juce::Image::RGB, w, h, true);
        juce::Graphics g (ringLayer);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (ps));
        art.ring.draw (g, viewTopLeft, 1.0f);
    }
}

// Gain is applied in 8.8 fixed point: 0.6 becomes 154 and -1 becomes -256, which darkens. Each of
// the first three bytes of a pixel (the colour bytes in these RGB images) is clamped to 0..255,
// and a border of b pixels is left alone on every side.
void PositionView::blendRing (juce::Image& target, const juce::Image& ring, float gain, int b)
{
    if (std::abs (gain) <= 0.001f || ! ring.isValid())
        return;
    const int w = juce::jmin (target.getWidth(), ring.getWidth());
    const int h = juce::jmin (target.getHeight(), ring.getHeight());
    // Images no larger than twice the border are left unchanged.
    if (! (b < h - b && b < w - b))
        return;

    const int g = juce::roundToInt (gain * 256.0f);
    juce::Image::BitmapData dst (target, juce::Image::BitmapData::readWrite);
    juce::Image::BitmapData src (ring, juce::Image::BitmapData::readOnly);
    for (int y = b; y < h - b; ++y)
    {
        auto* d = dst.getLinePointer (y) + b * dst.pixelStride;
        const auto* s = src.getLinePointer (y) + b * src.pixelStride;
        for (int x = b; x < w - b; ++x, d += dst.pixelStride, s += src.pixelStride)
            for (int c = 0; c < 3; ++c)
                d[c] = (juce::uint8) juce::jlimit (0, 255, (int) d[c] + ((g * (int) s[c]) >> 8));
    }
}

juce::Image PositionView::composeBackground (int step) const
{
    auto img = base.createCopy();
    // Step 0 gives a gain of -1, step 8 about 0.067 and step 12 gives 0.6.
    const float gain = (float) step * 1.6f / 12.0f - 1.0f;
    // The untouched border is one canvas point wide in pixels, and never less than one pixel.
    blendRing (img, ringLayer, gain, juce::jmax (juce::roundToInt (builtScale), 1));

    juce::Graphics g (img);
    g.addTransform (juce::AffineTransform::scale (builtScale));
    // The slot shadow is drawn at the view's canvas offset so it continues the one on the canvas
    // and under the logo.
    motion::LogoView::darkenSlot (g, viewTopLeft);
    drawMarks (g);
    return img;
}

// Draws in view points around (110, 110): four ticks 91 to 97 out on the axes, and a 30-point head
// with its nose up at azimuth 0 and ears left and right.
void PositionView::drawMarks (juce::Graphics& g) const
{
    const float cx = 110.0f, cy = 110.0f;
    g.setColour (juce::Colour (0xFFE9E1FF).withAlpha (0.45f));
    g.drawLine (cx, cy - 91.0f, cx, cy - 97.0f, 1.4f);
    g.drawLine (cx + 91.0f, cy, cx + 97.0f, cy, 1.4f);
    g.drawLine (cx, cy + 91.0f, cx, cy + 97.0f, 1.4f);
    g.drawLine (cx - 91.0f, cy, cx - 97.0f, cy, 1.4f);

    const juce::Rectangle<float> head (cx - 15.0f, cy - 15.0f, 30.0f, 30.0f);
    g.setGradientFill ({ juce::Colour (0xFF2A2140), cx, cy - 15.0f, juce::Colour (0xFF120D1E), cx, cy + 15.0f, false });
    g.fillEllipse (head);

    g.setColour (pyrel::palette().accent.interpolatedWith (juce::Colours::white, 0.45f).withAlpha (0.8f));
    g.drawEllipse (head, 1.4f);
    juce::Path nose;
    nose.addTriangle (cx - 4.5f, cy - 14.4f, cx + 4.5f, cy - 14.4f, cx, cy - 21.0f);
    g.fillPath (nose);
    g.fillRoundedRectangle (cx - 18.0f, cy - 4.8f, 3.6f, 9.6f, 1.65f);
    g.fillRoundedRectangle (cx + 14.4f, cy - 4.8f, 3.6f, 9.6f, 1.65f);
}

juce::Image PositionView::makeDot (float r, float q, float a) const
{
    const float ps = builtScale;
    // The sprite side is made odd and at least 5, so the centre c falls on a pixel centre.
    // Example: r 15 at ps 2 gives 64, then 65, so c = 32.5.
    int n = (int) std::ceil ((1.0f + r) * 2.0f * ps);
    n = n < 5 ? 5 : (n | 1);
    const float c = (float) n / 2.0f;
    const auto accent = pyrel::palette().accent;

    juce::Image img (juce::Image::ARGB, n, n, true);
    juce::Graphics g (img);

    const float glowR = r * ps;
    // The glow's alpha scales with a: 0.6 a at the centre, 0.34 a at 30% of the radius, clear at
    // glowR.
    juce::ColourGradient glow (accent.withAlpha (0.6f * a), c, c, accent.withAlpha (0.0f), c + glowR, c, true);
    glow.addColour (0.3, accent.withAlpha (0.34f * a));
    g.setGradientFill (glow);
    g.fillEllipse (c - glowR, c - glowR, 2.0f * glowR, 2.0f * glowR);

    const float coreR = q * ps;
    // The core fades from near-white at the centre to a whitened accent at coreR, with both alphas
    // capped at 1.
    g.setGradientFill ({ juce::Colours::white.withAlpha (juce::jmin (0.45f * a + 0.55f, 1.0f)), c, c,
                         accent.interpolatedWith (juce::Colours::white, 0.35f).withAlpha (juce::jmin ((a + 0.4f) * 0.85f, 1.0f)),
                         c + coreR, c, true });
    g.fillEllipse (c - coreR, c - coreR, 2.0f * coreR, 2.0f * coreR);
    return img;
}

const juce::Image& PositionView::mainDot (int k, int d)
{
    // Slot 8k + d, with k 0..5 and d 0..7, fills all 48 entries. Brightness runs from 0.35 at step
    // 0 to 1 at step 7.
    auto& slot = dots[(size_t) (8 * k + d)];
    if (! slot.isValid())
    {
        const float s = dotScale (k);
        slot = makeDot (15.0f * s, 6.0f * s, 0.35f + 0.65f * (float) d / 7.0f);
    }
    return slot;
}

const juce::Image& PositionView::trailDot (int k, int d, int i)
{
    // Slot 40k + 5d + (i - 1), with i 1..5, fills all 240 entries.
    auto& slot = trailDots[(size_t) (40 * k + 5 * d + (i - 1))];
    if (! slot.isValid())
    {
        const float s = dotScale (k);
        // t falls from 0.83 for the first trail dot to 0.17 for the fifth, so dots farther back
        // are smaller and dimmer.
        const float t = 1.0f - (float) i / 6.0f;
        slot = makeDot (15.0f * s * (0.45f + 0.35f * t), 4.2f * s * (0.45f + 0.55f * t),
                        (0.3f + 0.5f * (float) d / 7.0f) * t);
    }
    return slot;
}

void PositionView::drawDot (juce::Graphics& g, const juce::Image& dot, juce::Point<float> at, float ps) const
{
    if (! dot.isValid())
        return;
    // The top-left is snapped to whole device pixels before scaling back by 1 / ps, so the sprite
    // is copied pixel for pixel.
    const int tx = roundAway (at.x * ps - (float) dot.getWidth() / 2.0f);
    const int ty = roundAway (at.y * ps - (float) dot.getHeight() / 2.0f);
    g.drawImageTransformed (dot, juce::AffineTransform::translation ((float) tx, (float) ty).scaled (1.0f / ps));
}

void PositionView::paint (juce::Graphics& g)
{
    // Cleared here because show skips its partial repaints while a full repaint is pending.
    dirty = false;
    const float ps = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.25f);
    if (std::abs (ps - builtScale) > 0.001f)
        build (ps);

    const int step = juce::jlimit (0, ringSteps - 1, ringStep);
    auto& bg = backgrounds[(size_t) step];
    if (! bg.isValid())
        bg = composeBackground (step);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (bg, juce::AffineTransform::scale (1.0f / ps));

    const int k = band (shownElevation);
    const int d = juce::jlimit (0, 7, shownDotStep);
    // The trail is drawn from the farthest dot inwards, and the main dot last, so nearer dots
    // cover farther ones.
    if (lean != 0.0f)
        for (int i = 5; i >= 1; --i)
            drawDot (g, trailDot (k, d, i), viewPoint (shownAzimuth - (float) i * lean, shownElevation), ps);
    drawDot (g, mainDot (k, d), viewPoint (shownAzimuth, shownElevation), ps);
}

bool PositionView::show (float azimuth, float elevation, float level)
{
    // A level in 0..1 maps to steps 0..7; above 1 counts as 1.
    if (level >= 0.0f)
        dotStep = juce::jlimit (0, 7, juce::roundToInt (juce::jmin (level, 1.0f) * 7.0f));

    const float delta = wrapDegrees (azimuth - shownAzimuth);
    // Lean is 1.5 times the azimuth change, within ±12 degrees per trail dot. Movements too small
    // for that to reach 0.4 halve the old lean instead, and a lean below 0.4 becomes 0. Example: a
    // 4-degree step gives 6; standing still then gives 3, 1.5, 0.75 and then 0.
    float h = std::abs (delta) >= 0.05f ? juce::jlimit (-12.0f, 12.0f, 1.5f * delta) : 0.0f;
    if (std::abs (h) < 0.4f)
        h = 0.5f * lean;
    const float m = std::abs (h) < 0.4f ? 0.0f : h;

    // Nothing visible changed, so there is nothing to repaint.
    if (std::abs (delta) < 0.05f && std::abs (elevation - shownElevation) < 0.05f && dotStep == shownDotStep
        && std::abs (m - lean) <= 0.01f)
        return false;

    // The old box is taken before the state changes, so the spot the dot leaves is repainted too.
    const auto old = sourceBox();
    shownAzimuth = azimuth;
    shownElevation = elevation;
    shownDotStep = dotStep;
    lean = m;

    // A full repaint is already pending, so the partial ones are not needed.
    if (dirty)
        return true;
    repaint (old.getSmallestIntegerContainer());
    repaint (sourceBox().getSmallestIntegerContainer());
    return true;
}

juce::Rectangle<float> PositionView::sourceBox() const
{
    // The side is the glow diameter at the current band plus 1.5 points on each side; band 5 gives
    // 45.
    const float side = 2.0f * (15.0f * dotScale (band (shownElevation)) + 1.5f);
    auto square = [&] (float azimuth)
    { return juce::Rectangle<float> (side, side).withCentre (viewPoint (azimuth, shownElevation)); };

    auto box = square (shownAzimuth);
    if (lean != 0.0f && side > 0.0f)
        for (int i = 1; i <= 5; ++i)
            box = box.getUnion (square (shownAzimuth - (float) i * lean));
    return box;
}
