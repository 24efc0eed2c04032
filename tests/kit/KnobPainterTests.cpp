/*
 * Checks KnobPainter and KnobGeometry: the derived sizes of three knobs, where the value arc runs,
 * face and pointer colours, disabled dimming, focus and learn rings, when the base image is
 * rebuilt, and snapping to the pixel grid. drawKnob renders a pearl knob centred on a canvas 60 px
 * wider than its diameter, and Drawn.at samples that render at a radius and dial angle.
 */
#include "KitTestSupport.h"
#include "kit/Inks.h"
#include "kit/KnobPainter.h"
#include "kit/Palette.h"
#include <limits>

using namespace pyrelkit;

namespace
{
const juce::Colour accent = pyrel::palette().accent;
constexpr float pi = juce::MathConstants<float>::pi;

// Angle on the knob's dial in radians, 0 up, clockwise.
juce::Point<float> onDial (juce::Point<float> c, float radius, float angle)
{
    // JUCE measures the angle from the top, clockwise, so pi / 2 is 3 o'clock.
    return c.getPointOnCircumference (radius, angle);
}

struct Drawn
{
    juce::Image image;
    float scale;
    juce::Point<float> centre;
    KnobGeometry geometry;
    // The pixel under the dial point at this radius and angle, converted through the render scale.
    juce::Colour at (float radius, float angle) const { return kittest::pixelAt (image, scale, onDial (centre, radius, angle)); }
};

Drawn drawKnob (KnobSize size, float d, float v, State state = {}, bool bipolar = false, float scale = 2.0f)
{
    KnobPainter painter (Finish::pearl, size, accent);
    painter.bipolar = bipolar;
    // 30 px of margin on each side leaves room for the rings and shadow around the knob.
    const auto side = (int) d + 60;
    const juce::Point<float> c ((float) side / 2.0f, (float) side / 2.0f);
    auto image = kittest::render (side, side, scale, juce::Colour (0xFF26282E),
                                  [&] (juce::Graphics& g) { painter.draw (g, c, d, v, state); });
    // The geometry is computed separately with the same finish, diameter and size, so tests can
    // aim at the painter's radii.
    return { image, scale, c, KnobGeometry::make (Finish::pearl, d, size) };
}

// Within 24 per channel of the accent counts as part of the arc.
bool isArc (juce::Colour c) { return kittest::distance (c, accent) <= 24; }
} // namespace

TEST (KnobGeometry, DerivedSizesForTheEditorsThreeKnobs)
{
    struct Row
    {
        KnobSize size;
        float d, band, glow, arcRadius, faceRadius, pointerWidth, shadowSpread, imageSize;
    };
    // Band and arc width are d / 40 for the large knob (3.75) and 2 for both smaller ones. The
    // shadow is a tenth of the diameter for the large and medium knobs, and the image is 38, 20
    // and 14 px wider than the diameter.
    const Row rows[] = {
        { KnobSize::large, 150.0f, 3.75f, 7.5f, 70.3125f, 60.9375f, 2.8125f, 15.0f, 188.0f },
        { KnobSize::medium, 56.0f, 2.0f, 4.0f, 25.95f, 21.646f, 1.5f, 5.6f, 76.0f },
        { KnobSize::small, 22.0f, 2.0f, 0.0f, 9.5f, 6.5f, 1.5f, 3.0f, 36.0f },
    };
    for (const auto& r : rows)
    {
        const auto g = KnobGeometry::make (Finish::pearl, r.d, r.size);
        EXPECT_NEAR (g.trackWidth, r.band, 1e-4f) << r.d;
        EXPECT_NEAR (g.arcWidth, r.band, 1e-4f) << r.d;
        EXPECT_NEAR (g.glowWidth, r.glow, 1e-4f) << r.d;
        EXPECT_NEAR (g.arcRadius, r.arcRadius, 1e-3f) << r.d;
        EXPECT_NEAR (g.faceRadius, r.faceRadius, 1e-3f) << r.d;
        EXPECT_NEAR (g.pointerWidth, r.pointerWidth, 1e-4f) << r.d;
        EXPECT_NEAR (g.shadowSpread, r.shadowSpread, 1e-4f) << r.d;
        EXPECT_FLOAT_EQ (g.pointerFrom, 0.72f);
        EXPECT_FLOAT_EQ (g.pointerTo, 0.91f);

        KnobPainter painter (Finish::pearl, r.size, accent);
        kittest::render (200, 200, 1.0f, juce::Colours::black,
                         [&] (juce::Graphics& gr) { painter.draw (gr, { 100, 100 }, r.d, 0.5f, {}); });
        EXPECT_FLOAT_EQ (painter.imageSize, r.imageSize) << r.d;
    }
}

TEST (KnobPainter, ArcRunsFromItsOriginToTheValue)
{
    const auto r = KnobGeometry::make (Finish::pearl, 150.0f, KnobSize::large).arcRadius;
    const float left = 1.5f * pi, right = 0.5f * pi; // 9 and 3 o'clock
    struct Case
    {
        bool bipolar;
        float v;
        bool leftLit, rightLit;
    };
    // A plain knob sweeps 1.5 pi from 1.25 pi. A value of 0.0003 spans about 0.0014 rad, and a
    // bipolar 0.5002 spans about 0.0009 rad from the top, both too short to draw anything. Values
    // outside 0..1 are clamped, and NaN draws no arc.
    const Case cases[] = {
        { false, 0.0f, false, false }, // minimum of a plain knob: no arc
        { false, 0.0003f, false, false }, // under 0.002 rad from the origin: not even a dot
        { true, 0.5002f, false, false },
        { false, 0.5f, true, false },  { false, 1.0f, true, true },   { false, -3.0f, false, false },
        { false, 7.0f, true, true },   { false, std::numeric_limits<float>::quiet_NaN(), false, false },   { true, 0.5f, false, false },  // centre of a bipolar knob: no arc
        { true, 0.0f, true, false },   { true, 1.0f, false, true },
    };
    for (const auto& c : cases)
    {
        const auto drawn = drawKnob (KnobSize::large, 150.0f, c.v, {}, c.bipolar);
        EXPECT_EQ (isArc (drawn.at (r, left)), c.leftLit) << c.bipolar << " v=" << c.v;
        EXPECT_EQ (isArc (drawn.at (r, right)), c.rightLit) << c.bipolar << " v=" << c.v;
        // Where the arc starts: lit whenever there is an arc at all, not even a dot otherwise.
        const auto origin = c.bipolar ? 0.0f : 1.25f * pi;
        const auto originPixel = drawn.at (r, origin);
        EXPECT_EQ (isArc (originPixel), c.leftLit || c.rightLit) << c.bipolar << " v=" << c.v;
    }
}

TEST (KnobPainter, FaceIsPearlWithADarkPointerAtTheValue)
{
    for (auto [size, d] : { std::pair { KnobSize::large, 150.0f }, { KnobSize::medium, 56.0f }, { KnobSize::small, 22.0f } })
    {
        const auto drawn = drawKnob (size, d, 0.5f); // pointer straight up
        const auto f = drawn.geometry.faceRadius;
        EXPECT_GT (drawn.at (0.5f * f, 1.25f * pi).getPerceivedBrightness(), 0.85f) << d;
        // 0.81 of the face radius lies between pointerFrom 0.72 and pointerTo 0.91, on the
        // pointer; the same radius at pi, opposite the pointer, must stay bright.
        const auto pointer = drawn.at (0.81f * f, 0.0f);
        EXPECT_LE (kittest::distance (pointer, juce::Colour (0xFF23252B)), 40) << d;
        EXPECT_GT (drawn.at (0.81f * f, pi).getPerceivedBrightness(), 0.7f) << d;
    }
}

TEST (KnobPainter, DisabledKnobDimsTheFaceAndDrawsArcAndPointerFaint)
{
    const auto enabled = drawKnob (KnobSize::large, 150.0f, 0.5f);
    const auto disabled = drawKnob (KnobSize::large, 150.0f, 0.5f, { false, false, true, false, false });
    const auto& g = enabled.geometry;
    // Disabling must lower the face's brightness by more than 0.2.
    EXPECT_LT (disabled.at (0.5f * g.faceRadius, pi).getPerceivedBrightness(),
               enabled.at (0.5f * g.faceRadius, pi).getPerceivedBrightness() - 0.2f);
    EXPECT_LE (kittest::distance (disabled.at (g.arcRadius, 1.5f * pi), inks().faint), 3);
    EXPECT_LE (kittest::distance (disabled.at (0.81f * g.faceRadius, 0.0f), inks().faint), 40);
}

TEST (KnobPainter, FocusAndLearnRingsShowOutsideTheArc)
{
    const auto geometry = KnobGeometry::make (Finish::pearl, 150.0f, KnobSize::large);
    // 2.5 px beyond the arc's outer edge, where the rings are drawn.
    const auto q = geometry.arcWidth / 2.0f + geometry.arcRadius + 2.5f;
    const juce::Colour amber (0xFFFFB020);
    const auto plain = drawKnob (KnobSize::large, 150.0f, 0.2f);
    const auto learning = drawKnob (KnobSize::large, 150.0f, 0.2f, { false, false, false, false, true });
    const auto focused = drawKnob (KnobSize::large, 150.0f, 0.2f, { false, false, false, true, false });
    const auto disabledLearning = drawKnob (KnobSize::large, 150.0f, 0.2f, { false, false, true, false, true });
    EXPECT_GT (kittest::distance (plain.at (q, 0.5f * pi), amber), 100);
    EXPECT_LE (kittest::distance (learning.at (q, 0.5f * pi), amber), 12);
    // The learn ring stays amber even on a disabled knob.
    EXPECT_LE (kittest::distance (disabledLearning.at (q, 0.5f * pi), amber), 12);
    // The focus ring is checked only as added blue at the ring radius.
    EXPECT_GT (focused.at (q, 0.5f * pi).getBlue(), plain.at (q, 0.5f * pi).getBlue() + 60);
}

TEST (KnobPainter, BaseImageIsRebuiltOnlyForANewDiameterOrScale)
{
    KnobPainter painter (Finish::pearl, KnobSize::large, accent);
    juce::Image target (juce::Image::ARGB, 800, 800, true);
    const auto paintAt = [&] (float scale, float d, float v, State s = {})
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        painter.draw (g, { 100.0f, 100.0f }, d, v, s);
    };
    paintAt (1.0f, 150.0f, 0.1f);
    EXPECT_EQ (painter.cacheBuilds, 1);
    // At scale 1 the base image is the 188 px image size.
    EXPECT_EQ (painter.baseImage.getWidth(), 188);
    paintAt (1.0f, 150.0f, 0.9f, { true, true, false, true, true });
    painter.colour = juce::Colours::red;
    painter.bipolar = true;
    paintAt (1.0f, 150.0f, 0.4f);
    // Value, state, colour and the bipolar flag are drawn over the cached base, so none of them
    // rebuilds it.
    EXPECT_EQ (painter.cacheBuilds, 1) << "value, state and colour reuse the image";
    paintAt (2.0f, 150.0f, 0.4f);
    EXPECT_EQ (painter.cacheBuilds, 2);
    EXPECT_EQ (painter.baseImage.getWidth(), 376);
    paintAt (2.0f, 56.0f, 0.4f);
    EXPECT_EQ (painter.cacheBuilds, 3);
    paintAt (0.1f, 56.0f, 0.4f);
    EXPECT_EQ (painter.cacheBuilds, 4);
    // Scales below 0.25 are raised to 0.25, so scale 0.1 gives a 19 px image, and scale 0.2 then
    // reuses that image.
    EXPECT_FLOAT_EQ (painter.cachedScale, 0.25f);
    EXPECT_EQ (painter.baseImage.getWidth(), 19); // ceil (76 * 0.25)
    paintAt (0.2f, 56.0f, 0.7f); // also taken as 0.25
    EXPECT_EQ (painter.cacheBuilds, 4);
}

TEST (KnobPainter, FaceStaysOnThePixelGridAtHalfPixelCentres)
{
    // The same knob drawn half a physical pixel apart lands on the same pixels, shifted whole.
    KnobPainter painter (Finish::pearl, KnobSize::medium, accent);
    const auto draw = [&] (float cx)
    {
        return kittest::render (100, 100, 2.0f, juce::Colours::black,
                                [&] (juce::Graphics& g) { painter.draw (g, { cx, 50.0f }, 56.0f, 0.0f, {}); });
    };
    const auto a = draw (50.0f);
    // 50.2 logical is 100.4 physical at scale 2, which snaps back to the same pixel as 50.0, so
    // both renders must match in every pixel.
    const auto b = draw (50.2f); // snapped back to 50.0
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
