/*
 * Draws the canvas background from embedded pictures, each kept at one and two pixels per point.
 * For any other physical pixel density, one rescaled copy is made and reused until the density
 * changes. The constructor fills the scene and ring entries. draw paints only the scene, or a
 * radial gradient over the same band when no scene picture decoded.
 */
#include "editor/SceneArt.h"

#include "editor/WindowSize.h"
#include "kit/Palette.h"
#include "plugin/Resources.h"

juce::Image SceneArt::Scaled::imageFor (float scale)
{
    // A density within 0.001 of a stored picture's density uses that picture as is, with no copy.
    if (x1.isValid() && std::abs (scale - 1.0f) < 0.001f)
        return x1;
    if (x2.isValid() && std::abs (scale - 2.0f) < 0.001f)
        return x2;

    // Only one rescaled copy is held, so switching between two other densities rebuilds it each
    // time.
    if (! cache.isValid() || std::abs (scale - cacheScale) > 0.001f)
    {
        // Upscaling starts from the 2x picture: at scale 1.5 the 960-point scene is rescaled to
        // 1440 by 756 pixels.
        const auto& source = (scale > 1.0f && x2.isValid()) ? x2 : (x1.isValid() ? x1 : x2);
        if (! source.isValid())
            return {};
        // At least one pixel each way, so a tiny scale still gives a valid image.
        const int w = juce::jmax (juce::roundToInt (width * scale), 1);
        const int h = juce::jmax (juce::roundToInt (height * scale), 1);
        cache = source.rescaled (w, h, juce::Graphics::highResamplingQuality);
        cacheScale = scale;
    }
    return cache;
}

void SceneArt::Scaled::draw (juce::Graphics& g, juce::Point<float> origin, float opacity)
{
    if (opacity <= 0.0f || ! valid())
        return;

    const float ps = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.25f);
    const auto picture = imageFor (ps);
    if (! picture.isValid() || width <= 0.0f)
        return;
    // f is the picture's pixels per point. When it equals the device scale, each image pixel lands
    // on one device pixel, so low-quality resampling loses nothing.
    const float f = (float) picture.getWidth() / width;
    g.setImageResamplingQuality (std::abs (f - ps) < 0.001f ? juce::Graphics::lowResamplingQuality
                                                              : juce::Graphics::mediumResamplingQuality);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    // Scaling by 1/f turns picture pixels back into points, and the shift places topLeft at
    // topLeft minus origin.
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / f)
                                         .translated (topLeft.x - origin.x, topLeft.y - origin.y));
    // Restores full opacity so the caller's later drawing is not faded.
    g.setOpacity (1.0f);
}

SceneArt::SceneArt()
{
    scene.x1 = image ("scene@1x.jpg");
    scene.x2 = image ("scene@2x.jpg");
    // The scene fills the band between header and footer: 960 by 504 points starting 40 points
    // down.
    scene.topLeft = { 0.0f, (float) windowsize::headerHeight };
    scene.width = (float) windowsize::canvasWidth;
    scene.height = (float) windowsize::sceneHeight;

    ring.x1 = image ("ring@1x.jpg");
    ring.x2 = image ("ring@2x.jpg");
    // The ring's place is in canvas points; it is drawn by whoever holds this object, not by
    // SceneArt::draw.
    ring.topLeft = { 370.0f, 146.0f };
    ring.width = 220.0f;
    ring.height = 220.0f;
}

juce::Image SceneArt::image (const juce::String& fileName)
{
    const auto data = BNRLResources::get (fileName.toRawUTF8());
    // A missing resource gives an invalid image, which valid() and the gradient fallback treat as
    // no picture.
    if (! data.exists())
        return {};
    return juce::ImageCache::getFromMemory (data.data, (int) data.size);
}

void SceneArt::draw (juce::Graphics& g, juce::Point<float> origin)
{
    if (scene.valid())
    {
        scene.draw (g, origin, 1.0f);
        return;
    }

    // No pictures: a violet glow round the ring fading to near black.
    const auto accent = pyrel::palette().accent;
    // The gradient is radial, centred on canvas point 480,256, and reaches its outer colour at
    // canvas point 0,544, the left end of the footer line.
    juce::ColourGradient fill (accent.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.8f),
                               480.0f - origin.x, 256.0f - origin.y,
                               juce::Colour (0xFF050807), -origin.x, (float) (windowsize::canvasHeight - windowsize::footerHeight) - origin.y, true);
    fill.addColour (0.55, accent.withMultipliedBrightness (0.11f));
    g.setGradientFill (fill);
    // scene.width and scene.height are set in the constructor even without pictures, so the
    // fallback still covers the whole band.
    g.fillRect (-origin.x, (float) windowsize::headerHeight - origin.y, scene.width, scene.height);
}
