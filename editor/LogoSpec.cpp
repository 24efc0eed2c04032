/*
 * Builds the logo's paths from SVG path strings and draws them in three layers: glyphs clipped to
 * outside a circle, glyphs clipped to inside it, and the stem unclipped. Each layer gets a drop
 * shadow, a vertical face gradient and a coloured sheen along its lower part. The circle is
 * centred at arcCentre from the origin, and its two sides are parted by a gap of width slit. A dot
 * is drawn last, with a halo that grows and brightens with level.
 */
#include "editor/LogoSpec.h"

#include "editor/LogoGlyphs.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace motion
{
namespace
{
const char* const dotSvg = "M186.24 34 C186.24 35.29 185.19 36.34 183.9 36.34 C182.61 36.34 181.56 35.29 181.56 34 "
                           "C181.56 32.71 182.61 31.66 183.9 31.66 C185.19 31.66 186.24 32.71 186.24 34 Z";
const char* const stemSvg = "M146.75 21 L156.65 21 L156.65 56 L146.75 56 Z";

juce::Path circle (juce::Point<float> c, float r)
{
    juce::Path p;
    p.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    return p;
}
} // namespace

LogoSpec LogoSpec::fromHeader()
{
    LogoSpec spec;
    spec.glyphs = juce::Drawable::parseSVGPath (logoGlyphs);
    spec.dot = juce::Drawable::parseSVGPath (dotSvg);
    spec.stem = juce::Drawable::parseSVGPath (stemSvg);
    return spec;
}

juce::Path LogoSpec::side (juce::Point<float> origin, bool above) const
{
    const auto c = arcCentre + origin;
    // The lower side is a disc slit/2 inside the arc radius.
    if (! above)
        return circle (c, arcRadius - slit / 2.0f);

    juce::Path p;
    p.addRectangle (origin.x - 40.0f, origin.y - 60.0f, 440.0f, 200.0f);
    p.addPath (circle (c, arcRadius + slit / 2.0f));
    // Even-odd filling turns the circle into a hole in the rectangle, leaving only what lies
    // outside arcRadius + slit/2. The ring between the two sides belongs to neither.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path LogoSpec::band (juce::Point<float> origin, float w) const
{
    const auto c = arcCentre + origin;
    auto p = circle (c, arcRadius + w);
    p.addPath (circle (c, arcRadius - w));
    // Even-odd filling between radii arcRadius + w and arcRadius - w leaves a ring of width 2w on
    // the arc.
    p.setUsingNonZeroWinding (false);
    return p;
}

void LogoSpec::draw (juce::Graphics& g, juce::Point<float> origin, juce::Colour colour, float level) const
{
    const float yBase = origin.y + baseline;
    const float yTop = yBase - capHeight;
    const auto t = juce::AffineTransform::translation (origin);

    // Counting down draws the stem last, on top of both glyph layers.
    for (int n = 3; n >= 1; --n)
    {
        const auto& path = n == 1 ? stem : glyphs;
        if (path.isEmpty())
            continue;

        // The saved state restores the clip after each layer, since the sheen step narrows it
        // further to the path.
        juce::Graphics::ScopedSaveState state (g);
        if (n == 3)
            g.reduceClipRegion (side (origin, true));
        else if (n == 2)
            g.reduceClipRegion (side (origin, false));

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillPath (path, t.translated (0.9f, 1.9f));

        juce::ColourGradient face (juce::Colour (0xFFFBF9FF), 0.0f, yTop, juce::Colour (0xFFCBBDF2), 0.0f, yBase, false);
        face.addColour (0.55, juce::Colour (0xFFEFE9FF));
        g.setGradientFill (face);
        g.fillPath (path, t);

        g.reduceClipRegion (path, t);
        const float sheenTop = yBase - 0.34f * capHeight;
        g.setGradientFill ({ colour.withAlpha (0.0f), 0.0f, sheenTop, colour.withAlpha (0.34f), 0.0f, yBase, false });
        g.fillRect (origin.x, sheenTop, 360.0f, 0.34f * capHeight + 1.0f);
    }

    if (! dot.isEmpty())
    {
        const float l = juce::jlimit (0.0f, 1.0f, level);
        const auto b = dot.getBounds() + origin;
        // Level 0 gives a halo 0.6 wide at alpha 0.3; level 1 gives 1.1 at alpha 0.55, with the
        // dot pulled 80 percent toward white.
        const float grow = 0.5f * l + 0.6f;
        const auto halo = juce::Rectangle<float> (b.getX() - grow, b.getY() - grow,
                                                  juce::jmax (0.0f, b.getWidth() + 2.0f * grow),
                                                  juce::jmax (0.0f, b.getHeight() + 2.0f * grow));
        g.setColour (colour.withAlpha (0.25f * l + 0.3f));
        g.fillEllipse (halo);
        g.setColour (colour.interpolatedWith (juce::Colours::white, 0.45f * l + 0.35f));
        g.fillPath (dot, t);
    }
}
} // namespace motion
