/*
 * Paints the artwork with JUCE graphics: a wide scene image, a ring image, a wordmark and an app
 * icon. Scene and ring are drawn in fixed point units and scaled to pixels by one transform, so
 * the same drawing code serves any resolution. Each image is built by calling helper draws in
 * order, with later layers over earlier ones. The ring drawing is shared by the scene, the ring
 * image and the icon, and takes a strength factor that scales every alpha in it.
 */
#include "ArtworkPainter.h"

namespace
{
const juce::Colour accent (0xFFB58CFF);
const juce::Colour deep (0xFF07060C);

// Scene coordinates: canvas y minus the 40-point header band.
constexpr float sceneTop = 40.0f;
// Canvas y 256 becomes scene y 216.
const juce::Point<float> ringCentre (480.0f, 256.0f - sceneTop);
constexpr float ringRadius = 86.0f;

juce::Image blank (int w, int h, float scale, juce::Image::PixelFormat format)
{
    // Rounded to whole pixels and cleared; at scale 2 a 960 × 504 canvas gives 1920 × 1008.
    return { format, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true };
}
} // namespace

void ArtworkPainter::drawBackdrop (juce::Graphics& g)
{
    juce::ColourGradient base (juce::Colour (0xFF0D0B16), 0.0f, 0.0f, deep, 0.0f, 504.0f, false);
    g.setGradientFill (base);
    // The 960 × 504 rectangle is the whole canvas in points; the scale set in scene maps it to
    // pixels.
    g.fillRect (0.0f, 0.0f, 960.0f, 504.0f);

    // A wide violet haze round the listener, strongest just above the ring.
    juce::ColourGradient haze (accent.withAlpha (0.20f), ringCentre.x, ringCentre.y - 10.0f,
                               accent.withAlpha (0.0f), ringCentre.x + 470.0f, ringCentre.y, true);
    // An extra stop at 35% of the 470-point radius keeps a faint haze further out before it fades
    // to nothing.
    haze.addColour (0.35, accent.withAlpha (0.075f));
    g.setGradientFill (haze);
    g.fillRect (0.0f, 0.0f, 960.0f, 504.0f);

    // A floor of light under the lower knobs.
    juce::ColourGradient floor (juce::Colour (0xFF2A2140).withAlpha (0.5f), 0.0f, 0.0f,
                                juce::Colour (0xFF2A2140).withAlpha (0.0f), 1.0f, 0.0f, true);
    // The floor gradient is a unit radial gradient: the transform stretches the unit circle into
    // an ellipse 860 wide and 260 tall centred at (480, 470). The saved state undoes the transform
    // when the function returns, so later layers are not drawn stretched.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (430.0f, 130.0f).translated (480.0f, 470.0f));
    g.setGradientFill (floor);
    g.fillEllipse (-1.0f, -1.0f, 2.0f, 2.0f);
}

void ArtworkPainter::drawOrbitLines (juce::Graphics& g)
{
    // Orbits seen at a slant: flattened ellipses round the ring, fading as they widen.
    for (int i = 0; i < 7; ++i)
    {
        // Radii run from 150 to 462 points, each ellipse 0.3 times as tall as it is wide, and
        // alpha falls from 0.16 to 0.052, so the outer orbits are faintest.
        const float rx = 150.0f + 52.0f * (float) i;
        const float ry = rx * 0.30f;
        const float alpha = 0.16f - 0.018f * (float) i;
        g.setColour (accent.withAlpha (alpha));
        // Centred 18 points below the ring centre.
        g.drawEllipse (ringCentre.x - rx, ringCentre.y + 18.0f - ry, 2.0f * rx, 2.0f * ry, 0.8f);
    }

    // One long orbit arc sweeping through the whole scene.
    juce::Path arc;
    // A circle of radius 1150 centred far below the canvas. Angles run clockwise from 12 o'clock,
    // so ±0.62 radians reaches x ≈ 480 ± 668, past both edges, with the top at y 160 and the ends
    // near y 374.
    arc.addCentredArc (480.0f, 1310.0f, 1150.0f, 1150.0f, 0.0f, -0.62f, 0.62f, true);
    g.setColour (accent.withAlpha (0.10f));
    g.strokePath (arc, juce::PathStrokeType (1.0f));
}

void ArtworkPainter::drawStars (juce::Graphics& g)
{
    // A fixed seed gives the same star field on every render.
    juce::Random random (0x0A5F17);
    for (int i = 0; i < 260; ++i)
    {
        const float x = random.nextFloat() * 960.0f;
        const float y = random.nextFloat() * 504.0f;
        // The product of two random numbers favours small values, so most stars are small and dim:
        // sizes run from 0.4 to 1.8 points, alphas from 0.05 to 0.5.
        const float size = 0.4f + random.nextFloat() * random.nextFloat() * 1.4f;
        const float alpha = 0.05f + random.nextFloat() * random.nextFloat() * 0.45f;
        const auto tint = random.nextBool() ? juce::Colours::white : accent.brighter (0.4f);
        g.setColour (tint.withAlpha (alpha));
        g.fillEllipse (x - size * 0.5f, y - size * 0.5f, size, size);
    }
}

void ArtworkPainter::drawKnobWells (juce::Graphics& g)
{
    // Soft dark seats under the two large knobs so they read as set into the scene.
    for (auto centre : { juce::Point<float> (168.0f, 300.0f - sceneTop), juce::Point<float> (792.0f, 300.0f - sceneTop) })
    {
        // The centres sit 312 points either side of x 480. Darkness is 0.55 at the centre, 0.40 at
        // 62% of the 118-point radius and gone at the rim, which gives a soft edge.
        juce::ColourGradient well (juce::Colours::black.withAlpha (0.55f), centre.x, centre.y,
                                   juce::Colours::black.withAlpha (0.0f), centre.x + 118.0f, centre.y, true);
        well.addColour (0.62, juce::Colours::black.withAlpha (0.40f));
        g.setGradientFill (well);
        g.fillEllipse (centre.x - 118.0f, centre.y - 118.0f, 236.0f, 236.0f);

        g.setColour (accent.withAlpha (0.10f));
        // A faint accent circle of radius 94 outlines each seat.
        g.drawEllipse (centre.x - 94.0f, centre.y - 94.0f, 188.0f, 188.0f, 1.0f);
    }
}

void ArtworkPainter::drawRingLight (juce::Graphics& g, juce::Point<float> c, float strength)
{
    // Light pooled inside the ring.
    juce::ColourGradient pool (accent.withAlpha (0.10f * strength), c.x, c.y,
                               accent.withAlpha (0.0f), c.x + ringRadius, c.y, true);
    // The stop at 80% is brighter than the centre, so the pooled light gathers towards the rim.
    pool.addColour (0.8, accent.withAlpha (0.16f * strength));
    g.setGradientFill (pool);
    g.fillEllipse (c.x - ringRadius, c.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius);

    // The ring: wide faint halos, then a bright thin core.
    for (int i = 0; i < 12; ++i)
    {
        // Widths fall from 22 to 3.3 points, all centred on the same circle, so the overlapping
        // faint strokes add up brightest along the ring line.
        const float width = 22.0f - 1.7f * (float) i;
        g.setColour (accent.withAlpha (0.045f * strength));
        g.drawEllipse (c.x - ringRadius, c.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, width);
    }
    // strength scales every alpha here; the scene uses 0.9, the ring image 0.6 and the icon 1.3.
    g.setColour (accent.interpolatedWith (juce::Colours::white, 0.55f).withAlpha (0.85f * strength));
    g.drawEllipse (c.x - ringRadius, c.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, 1.2f);
}

juce::Image ArtworkPainter::scene (float pixelScale)
{
    // RGB has no alpha channel, so the backdrop must cover the whole canvas.
    auto image = blank (960, 504, pixelScale, juce::Image::RGB);
    juce::Graphics g (image);
    // The transform lets every helper draw in 960 × 504 points whatever the pixel scale, and the
    // call order sets the layering.
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    drawBackdrop (g);
    drawOrbitLines (g);
    drawStars (g);
    drawKnobWells (g);
    drawRingLight (g, ringCentre, 0.9f);
    return image;
}

juce::Image ArtworkPainter::ring (float pixelScale)
{
    auto image = blank (220, 220, pixelScale, juce::Image::RGB);
    juce::Graphics g (image);
    // Filled black first, since the RGB image has no transparency; the 86-point ring with halos up
    // to 11 points either side stays inside the 220-point square around (110, 110).
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    drawRingLight (g, { 110.0f, 110.0f }, 0.6f);
    return image;
}

juce::Image ArtworkPainter::wordmark (const juce::Typeface::Ptr& bold, int heightPixels)
{
    const juce::String name ("ORVANE");
    juce::Font font (bold);
    // The font is made larger than the target so the letter ink, which is shorter than the font
    // height, starts near the right size before exact scaling.
    font.setHeight ((float) heightPixels * 1.28f);
    font.setExtraKerningFactor (0.22f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, name, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto ink = outline.getBounds();

    // Letters fill the height exactly; the image is as wide as the ink.
    const float scale = (float) heightPixels / ink.getHeight();
    const int width = juce::roundToInt (ink.getWidth() * scale) + 2;
    juce::Image image (juce::Image::ARGB, width, heightPixels, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillPath (outline, juce::AffineTransform::translation (-ink.getX(), -ink.getY()).scaled (scale).translated (1.0f, 0.0f));
    return image;
}

void ArtworkPainter::drawHead (juce::Graphics& g, juce::Point<float> c, float r)
{
    // The listener seen from above, facing up: head, nose and ears, as in the position view.
    g.setGradientFill ({ juce::Colour (0xFF2A2140), c.x, c.y - r, juce::Colour (0xFF120D1E), c.x, c.y + r, false });
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    // u makes every feature relative to a head of radius 15, so at r = 30 each unit is 2 points;
    // the nose reaches 21 units up, past the rim at 15, and the ears lie between 14.4 and 18 units
    // to each side.
    const float u = r / 15.0f;
    g.setColour (accent.interpolatedWith (juce::Colours::white, 0.45f).withAlpha (0.9f));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 2.2f * u);
    juce::Path nose;
    nose.addTriangle (c.x - 4.5f * u, c.y - 14.4f * u, c.x + 4.5f * u, c.y - 14.4f * u, c.x, c.y - 21.0f * u);
    g.fillPath (nose);
    g.fillRoundedRectangle (c.x - 18.0f * u, c.y - 4.8f * u, 3.6f * u, 9.6f * u, 1.65f * u);
    g.fillRoundedRectangle (c.x + 14.4f * u, c.y - 4.8f * u, 3.6f * u, 9.6f * u, 1.65f * u);
}

void ArtworkPainter::drawSource (juce::Graphics& g, juce::Point<float> at, float r)
{
    juce::ColourGradient glow (accent.withAlpha (0.7f), at.x, at.y, accent.withAlpha (0.0f), at.x + r, at.y, true);
    glow.addColour (0.35, accent.withAlpha (0.4f));
    g.setGradientFill (glow);
    g.fillEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r);

    // The core is a white-to-light-accent disc with 42% of the glow's radius.
    const float core = r * 0.42f;
    g.setGradientFill ({ juce::Colours::white, at.x, at.y, accent.interpolatedWith (juce::Colours::white, 0.35f),
                         at.x + core, at.y, true });
    g.fillEllipse (at.x - core, at.y - core, 2.0f * core, 2.0f * core);
}

juce::Image ArtworkPainter::icon (int sizePixels)
{
    // Drawn on a 256-point square round the same 86-point ring the editor shows.
    constexpr float side = 256.0f;
    const juce::Point<float> centre (side / 2.0f, side / 2.0f);
    juce::Image image (juce::Image::ARGB, sizePixels, sizePixels, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) sizePixels / side));

    juce::Path tile;
    // A rounded tile inset 4 points with corner radius 52; the clip keeps the haze and every later
    // layer inside its rounded shape.
    tile.addRoundedRectangle (4.0f, 4.0f, side - 8.0f, side - 8.0f, 52.0f);
    g.setGradientFill ({ juce::Colour (0xFF1A1530), 0.0f, 0.0f, deep, 0.0f, side, false });
    g.fillPath (tile);
    g.reduceClipRegion (tile);

    juce::ColourGradient haze (accent.withAlpha (0.28f), centre.x, centre.y, accent.withAlpha (0.0f),
                               centre.x + side * 0.7f, centre.y, true);
    g.setGradientFill (haze);
    g.fillPath (tile);

    drawRingLight (g, centre, 1.3f);
    drawHead (g, centre, 30.0f);
    // Front right, where a listener first hears it move.
    const float a = juce::degreesToRadians (40.0f);
    // Angles run clockwise from straight up, so at 40° the source sits on the ring at about (183,
    // 62).
    drawSource (g, { centre.x + ringRadius * std::sin (a), centre.y - ringRadius * std::cos (a) }, 34.0f);
    return image;
}
