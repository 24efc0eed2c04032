/*
 * Renders the wordmark panel as cached bitmaps at the device pixel scale. build paints the scene
 * art, the slot shadow and an adaptive shadow under the descriptor into base, then renders the
 * glow at the same size. compose lays the glow, the wordmark and the descriptor over a copy of
 * base for one glow step. paint keeps one composed image per step in composed and rebuilds
 * everything when the physical pixel scale changes. Drawing uses canvas points shifted by the
 * component's top-left, so the art lines up with the canvas around it.
 */
#include "editor/LogoView.h"

#include "kit/Palette.h"

namespace motion
{
LogoView::LogoView (SceneArt& a, const pyrel::Fonts& f, juce::String d)
    : art (a), fonts (f), descriptor (std::move (d)), spec (LogoSpec::fromHeader())
{
    // Opaque is allowed because paint always covers the whole bounds with the RGB base image;
    // mouse clicks are ignored for the view and its children.
    setName ("logo");
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

// Stretches the unit circle into an ellipse with radii 201.6 by 61.92 centred on the canvas point
// (480, 96.64), less origin, so each component that calls this puts its part of one shared shadow
// in the same canvas place.
void LogoView::darkenSlot (juce::Graphics& g, juce::Point<float> origin)
{
    juce::Graphics::ScopedSaveState state (g);
    juce::ColourGradient shade (juce::Colours::black.withAlpha (0.72f), 0.0f, 0.0f,
                                juce::Colours::black.withAlpha (0.0f), 1.0f, 0.0f, true);
    // The radial fade runs from 0.72 black at the centre through 0.5 at 62% of the radius to clear
    // at the rim.
    shade.addColour (0.62, juce::Colours::black.withAlpha (0.5f));
    g.addTransform (juce::AffineTransform::scale (201.6f, 61.92f).translated (480.0f - origin.x, 96.64f - origin.y));
    g.setGradientFill (shade);
    g.fillEllipse (-1.0f, -1.0f, 2.0f, 2.0f);
}

// An empty descriptor gives an empty layout: darkenUnderDescriptor then returns early and compose
// draws no text.
pyrel::Layout LogoView::layout() const
{
    if (descriptor.isEmpty())
        return {};
    pyrel::TextItem item;
    item.text = descriptor.toUpperCase();
    item.font = fonts.get (true, descriptorSize, descriptorTracking);
    // The canvas rectangle (300, 125, 360, 20), moved into local coordinates.
    item.area = juce::Rectangle<float> (300.0f, 125.0f, 360.0f, 20.0f) - topLeft();
    item.justification = juce::Justification::centred;
    item.colour = pyrel::palette().text.withAlpha (descriptorAlpha);
    return { item };
}

// Averages luma over an area given in base pixels, using the Rec. 709 weights on the stored colour
// values; an area wholly outside base gives 0, which shadowStrength turns into no shadow.
float LogoView::meanLuma (juce::Rectangle<int> area) const
{
    area = area.getIntersection (base.getBounds());
    if (area.isEmpty())
        return 0.0f;
    const juce::Image::BitmapData pixels (base, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            sum += 0.2126 * c.getFloatRed() + 0.7152 * c.getFloatGreen() + 0.0722 * c.getFloatBlue();
        }
    return (float) (sum / ((double) area.getWidth() * (double) area.getHeight()));
}

// Worked values with descriptorGround 0.04: luma 0.04 or less gives 0; luma 0.1 gives (1 - 0.4) *
// 1.3 = 0.78; luma 1 gives 1.248, clamped to 0.95.
float LogoView::shadowStrength (float luma)
{
    if (luma <= descriptorGround)
        return 0.0f;
    return juce::jlimit (0.0f, 0.95f, (1.0f - descriptorGround / luma) * 1.3f);
}

// Paints straight into base, so it must run after base has been painted; build calls it in that
// order.
void LogoView::darkenUnderDescriptor (float s)
{
    const auto items = layout();
    if (items.empty())
        return;
    const auto ink = items.front().ink();
    // r is the descriptor's ink padded by 8 points left and right and 4 above and below, in local
    // points; p is the same box in base pixels, clipped, for measuring.
    const juce::Rectangle<float> r (ink.getX() - 8.0f, ink.getY() - 4.0f, juce::jmax (0.0f, ink.getWidth() + 16.0f),
                                    juce::jmax (0.0f, ink.getHeight() + 8.0f));
    const auto p = (r * s).getSmallestIntegerContainer().getIntersection (base.getBounds());
    const float f = shadowStrength (meanLuma (p));
    if (f <= 0.0f)
        return;

    const float hw = r.getWidth() / 2.0f, cx = r.getX() + hw;
    // rx widens the ellipse so its solid inner part reaches the ink, but stays 0.5 inside the
    // nearer side edge and at most hw / 0.45 + 10. Example: hw 100 centred at 196 in a 392-wide
    // view gives min(195.5, 232.2) = 195.5.
    const float rx = juce::jmin (juce::jmin ((float) getWidth() - cx, cx) - 0.5f, hw / 0.45f + 10.0f);
    // The fraction of the radius that keeps full strength; continuing the example, 100 / 195.5 =
    // 0.51.
    const float i = juce::jlimit (0.45f, 0.8f, hw / rx);
    const float hh = r.getHeight() / 2.0f, cy = r.getY() + hh;
    // ry is only limited against the bottom edge.
    const float ry = juce::jmin ((float) getHeight() - cy - 0.5f, hh / 0.45f);

    juce::Graphics g (base);
    juce::ColourGradient shade (juce::Colours::black.withAlpha (f), 0.0f, 0.0f,
                                juce::Colours::black.withAlpha (0.0f), 1.0f, 0.0f, true);
    shade.addColour (i, juce::Colours::black.withAlpha (f));
    // Full strength f out to i, 0.35 f at 55% of the way from i to the rim, clear at the rim.
    shade.addColour (i + (1.0f - i) * 0.55f, juce::Colours::black.withAlpha (0.35f * f));
    // Unit circle to the ellipse in local points, then scaled by s into base pixels.
    g.addTransform (juce::AffineTransform::scale (rx, ry).translated (cx, cy).scaled (s));
    g.setGradientFill (shade);
    g.fillEllipse (-1.0f, -1.0f, 2.0f, 2.0f);
}

// Renders the letters plus the stem, filled and stroked 6 points wide, at one sixth of the size,
// then scales the image up with high quality, which blurs it into a glow the size of base.
juce::Image LogoView::silhouetteGlow (float s, juce::Point<float> origin, int w, int h) const
{
    const auto accent = pyrel::palette().accent;
    const auto t = juce::AffineTransform::translation (origin);
    // Small views still get at least 2 pixels: a width of 12 gives 2, a width of 18 gives 3.
    const int sw = w / 6 < 3 ? 2 : w / 6;
    const int sh = h / 6 < 3 ? 2 : h / 6;

    juce::Image small (juce::Image::ARGB, sw, sh, true);
    {
        juce::Graphics g (small);
        g.addTransform (juce::AffineTransform::scale (s / 6.0f));
        auto silhouette = spec.glyphs;
        silhouette.addPath (spec.stem);
        g.setColour (accent);
        g.fillPath (silhouette, t);
        juce::Path stroke;
        juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (stroke, silhouette);
        g.setColour (accent.withAlpha (0.55f));
        g.fillPath (stroke, t);
    }
    auto glowImage = small.rescaled (juce::jmax (w, 1), juce::jmax (h, 1), juce::Graphics::highResamplingQuality);
    glowImage = glowImage.convertedToFormat (juce::Image::ARGB);

    // The mask covers the letters only within the band of half width slit around the orbit line.
    juce::Image mask (juce::Image::SingleChannel, glowImage.getWidth(), glowImage.getHeight(), true);
    {
        juce::Graphics g (mask);
        g.addTransform (juce::AffineTransform::scale (s));
        g.reduceClipRegion (spec.band (origin, spec.slit));
        g.setColour (juce::Colours::white);
        g.fillPath (spec.glyphs, t);
    }

    // Cut the glow where the letters are slit. Pixels are premultiplied, so scale all four channels.
    juce::Image::BitmapData m (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData d (glowImage, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
        {
            // Mask coverage a reduces the glow's alpha by a / 255: 255 clears the pixel, 128
            // roughly halves it.
            const int a = *m.getPixelPointer (x, y);
            if (a == 0)
                continue;
            auto* p = reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y));
            p->multiplyAlpha (1.0f - (float) a / 255.0f);
        }
    return glowImage;
}

// The order matters: base must exist before darkenUnderDescriptor measures and draws on it.
// Composed images are copies of the old base, so each one is dropped and rebuilt on demand.
void LogoView::build (float s)
{
    builtScale = s;
    const int w = juce::jmax (juce::roundToInt ((float) getWidth() * s), 1);
    const int h = juce::jmax (juce::roundToInt ((float) getHeight() * s), 1);
    base = juce::Image (juce::Image::RGB, w, h, false);
    {
        juce::Graphics g (base);
        g.addTransform (juce::AffineTransform::scale (s));
        // The scene is drawn at the component's canvas position so it continues the canvas painted
        // around it.
        art.draw (g, topLeft());
        darkenSlot (g, topLeft());
    }
    darkenUnderDescriptor (s);
    glow = silhouetteGlow (s, specOrigin(), w, h);
    for (auto& c : composed)
        c = {};
}

// Glow step 0..8 maps to a = 0..1. The glow's opacity runs from 0.4675 at step 0 to 0.6325 at step
// 8. The glow is drawn before the scale transform because it is already at base resolution.
juce::Image LogoView::compose (int step) const
{
    auto img = base.createCopy();
    const float a = (float) step * 0.125f;
    juce::Graphics g (img);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, (0.3f * a + 0.85f) * 0.55f));
    g.drawImageAt (glow, 0, 0);
    g.setOpacity (1.0f);

    // The wordmark and the descriptor are in canvas points, so they need the build scale.
    g.addTransform (juce::AffineTransform::scale (builtScale));
    spec.draw (g, specOrigin(), pyrel::palette().accent, a);
    for (const auto& item : layout())
        item.draw (g);
    return img;
}

void LogoView::paint (juce::Graphics& g)
{
    // Pixel scales below 0.25 count as 0.25; a change larger than 0.001 rebuilds every cache.
    const float ps = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.25f);
    if (std::abs (ps - builtScale) > 0.001f)
        build (ps);
    const int k = juce::jlimit (0, glowSteps - 1, glowStep);
    if (! composed[(size_t) k].isValid())
        composed[(size_t) k] = compose (k);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Drawing at 1 / ps maps one image pixel to one device pixel, so low-quality resampling loses
    // nothing.
    g.drawImageTransformed (composed[(size_t) k], juce::AffineTransform::scale (1.0f / ps));
}
} // namespace motion
