/*
 * Checks three editor views through their static helpers and members the tests read directly.
 * PositionView maps azimuth and elevation onto a ring, sorts elevations into bands, eases its
 * trail lean, blends a ring image and paints from cached images. LogoView turns measured luma into
 * a shadow strength and composes each glow step into its own cached image. The notices Overlay
 * computes its card layout from the window size and opens or closes on keys and clicks. Each
 * PositionView test uses the bounds (370, 146, 220, 220), so view-local points come from canvas
 * points minus that origin.
 */
#include "editor/LogoView.h"
#include "editor/NoticesOverlay.h"
#include "editor/PositionView.h"
#include "kit/Fonts.h"
#include <gtest/gtest.h>

namespace
{
// Compares each coordinate within 1e-3, so float rounding in the mapping cannot fail a check that
// is otherwise exact.
void expectPoint (juce::Point<float> actual, juce::Point<float> expected)
{
    EXPECT_NEAR (actual.x, expected.x, 1e-3f);
    EXPECT_NEAR (actual.y, expected.y, 1e-3f);
}

juce::Point<float> viewPoint (float az, float el)
{
    // canvasPoint gives canvas coordinates; subtracting the origin passed to setBounds in these
    // tests turns them into pixels local to the 220 x 220 view.
    return PositionView::canvasPoint (az, el) - juce::Point<float> (370.0f, 146.0f);
}

// A solid image of one colour makes blend and luma results predictable to the exact channel value.
juce::Image flat (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST (PositionView, DirectionsLandOnTheRing)
{
    // At elevation 0 the ring is centred at (110, 110) with radius 86: ahead is the top (110, 24),
    // 90 degrees is the right edge (196, 110) and behind is the bottom.
    expectPoint (viewPoint (0, 0), { 110, 24 });
    expectPoint (viewPoint (90, 0), { 196, 110 });
    expectPoint (viewPoint (180, 0), { 110, 196 });
    // -180 and 180 name the same direction and must land on the same point.
    expectPoint (viewPoint (-180, 0), { 110, 196 });
    // Straight up collapses to the centre whatever the azimuth.
    for (float az : { -135.0f, 0.0f, 77.0f })
        expectPoint (viewPoint (az, 90), { 110, 110 });
    expectPoint (viewPoint (-90, -120), { 110, 110 }); // below -90 counts as straight down
}

TEST (PositionView, ElevationBandsAndDotScale)
{
    const struct
    {
        float elevation;
        int band;
    } cases[] = { { -90, 0 }, { -40, 0 }, { -41, 0 }, { 0, 2 }, { 25, 3 }, { 64, 4 }, { 90, 5 }, { 120, 5 } };
    for (const auto& c : cases)
        EXPECT_EQ (PositionView::band (c.elevation), c.band) << c.elevation;
    // The lowest band draws dots at 0.8 of their size and the highest at 1.4.
    EXPECT_FLOAT_EQ (PositionView::dotScale (0), 0.8f);
    EXPECT_FLOAT_EQ (PositionView::dotScale (5), 1.4f);
}

TEST (PositionView, TrailLeansWithMovementAndHalvesWhenStill)
{
    SceneArt art;
    PositionView view (art);
    view.setBounds (370, 146, 220, 220);
    // The first call at azimuth 10 reports a change and sets a lean of 12.
    EXPECT_TRUE (view.show (10.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ (view.lean, 12.0f);
    // Each further call at the same position halves the lean (12, 6, 3, 1.5, 0.75), and the next
    // half, 0.375, is dropped to exactly 0.
    const float expected[] = { 6.0f, 3.0f, 1.5f, 0.75f, 0.0f };
    for (float lean : expected)
    {
        EXPECT_TRUE (view.show (10.0f, 0.0f, 0.5f));
        EXPECT_FLOAT_EQ (view.lean, lean);
    }
    EXPECT_FALSE (view.show (10.0f, 0.0f, 0.5f)) << "nothing left to change";

    // The trail box reaches back along the path.
    view.show (20.0f, 0.0f, -1.0f);
    // After the move to 20 the box covers the point 5 × lean degrees back along the path.
    const auto box = view.sourceBox();
    EXPECT_TRUE (box.contains (viewPoint (20.0f - 5.0f * view.lean, 0.0f)));
    EXPECT_EQ (view.dotStep, 4) << "a negative level keeps the brightness";

    // Crossing the back is a short step, not most of a turn.
    view.show (179.0f, 0.0f, -1.0f);
    // Still calls at 179 let the lean from the long move decay before the wrap-around step.
    view.show (179.0f, 0.0f, -1.0f);
    view.show (179.0f, 0.0f, -1.0f);
    // From 179 to -179 is measured as a 2 degree step across the back, so the lean stays small at
    // 3 instead of following a 358 degree swing.
    view.show (-179.0f, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ (view.lean, 3.0f);
}

TEST (PositionView, RingBlendSubtractsAtStepZeroAndAddsAtTwelve)
{
    const auto ring = flat (8, 8, juce::Colour (200, 100, 0));
    // The level passed is step × 1.6 / 12 - 1: -1 at step 0 and 0.6 at step 12. Against grey 120
    // and a ring of (200, 100, 0), red becomes 120 - 200, clamped to 0, and green becomes 20; at
    // 0.6 they become 120 + 120 = 240 and 120 + 60 = 180. Blue stays 120 because the ring has
    // none.
    for (const auto& [step, expectedR, expectedG] : { std::tuple { 0, 0, 20 }, std::tuple { 12, 240, 180 } })
    {
        auto target = flat (8, 8, juce::Colour (120, 120, 120));
        PositionView::blendRing (target, ring, (float) step * 1.6f / 12.0f - 1.0f, 1);
        const auto inside = target.getPixelAt (4, 4);
        EXPECT_EQ (inside.getRed(), expectedR) << step;
        EXPECT_EQ (inside.getGreen(), expectedG) << step;
        EXPECT_EQ (inside.getBlue(), 120) << step;
        // With the last argument 1, the edge pixel (0, 3) keeps its original value.
        EXPECT_EQ (target.getPixelAt (0, 3).getRed(), 120) << "the border stays";
    }
    // An image one pixel wide has nothing inside a one-pixel border, so even a white ring at -1
    // changes nothing.
    auto thin = flat (1, 8, juce::Colour (120, 120, 120));
    PositionView::blendRing (thin, flat (1, 8, juce::Colours::white), -1.0f, 1);
    EXPECT_EQ (thin.getPixelAt (0, 4).getRed(), 120);
}

TEST (PositionView, PaintsFromItsCaches)
{
    SceneArt art;
    PositionView view (art);
    view.setBounds (370, 146, 220, 220);
    view.show (45.0f, 10.0f, 1.0f);
    juce::Image canvas (juce::Image::RGB, 220, 220, true);
    juce::Graphics g (canvas);
    // Painting builds the caches it needs and clears dirty; a plain image context gives a built
    // scale of 1.
    view.paint (g);
    EXPECT_FALSE (view.dirty);
    EXPECT_FLOAT_EQ (view.builtScale, 1.0f);
    EXPECT_TRUE (view.backgrounds[(size_t) view.ringStep].isValid());
    // Dots are stored eight per band, and a level of 1 is expected in the last of the band's eight
    // slots.
    EXPECT_TRUE (view.dots[(size_t) (8 * PositionView::band (10.0f) + 7)].isValid());
    // The dot is bright where it is drawn.
    const auto at = viewPoint (45.0f, 10.0f).roundToInt();
    // A bright pixel at the mapped point shows the dot was drawn where canvasPoint puts it.
    EXPECT_GT (canvas.getPixelAt (at.x, at.y).getBrightness(), 0.8f);
}

TEST (LogoView, DescriptorShadowFollowsMeasuredLuma)
{
    // The shadow is 0.95 at luma 0.2, falls to 0.26 at 0.05 and is 0 at 0.04 and below.
    EXPECT_FLOAT_EQ (motion::LogoView::shadowStrength (0.2f), 0.95f);
    EXPECT_NEAR (motion::LogoView::shadowStrength (0.05f), 0.26f, 1e-5f);
    EXPECT_FLOAT_EQ (motion::LogoView::shadowStrength (0.04f), 0.0f);
    EXPECT_FLOAT_EQ (motion::LogoView::shadowStrength (0.0f), 0.0f);

    SceneArt art;
    pyrel::Fonts fonts;
    motion::LogoView logo (art, fonts, "aurolen");
    logo.base = flat (10, 10, juce::Colour (255, 0, 0));
    // Pure red has a Rec. 709 luma of 0.2126; a rectangle of zero width averages to 0.
    EXPECT_NEAR (logo.meanLuma ({ 0, 0, 10, 10 }), 0.2126f, 1e-3f);
    EXPECT_FLOAT_EQ (logo.meanLuma ({ 3, 3, 0, 4 }), 0.0f);
    // Layout turns the lower-case name into a single upper-case line.
    ASSERT_EQ (logo.layout().size(), 1u);
    EXPECT_EQ (logo.layout()[0].text, "AUROLEN");
}

TEST (LogoView, GlowStepsComposeOnce)
{
    SceneArt art;
    pyrel::Fonts fonts;
    motion::LogoView logo (art, fonts, "AUROLEN");
    // setBounds builds the glyph outlines. Their bounds are centred near x 180 and sit between 43
    // and 317, in a frame that is offset by (16, 8) from the view, as the paint check adds back
    // below.
    logo.setBounds (284, 44, 392, 102);
    EXPECT_FALSE (logo.spec.glyphs.isEmpty());
    const auto ink = logo.spec.glyphs.getBounds();
    EXPECT_NEAR (ink.getCentreX(), 180.0f, 0.5f);
    EXPECT_GE (ink.getX(), 43.0f);
    EXPECT_LE (ink.getRight(), 317.0f);

    juce::Image canvas (juce::Image::RGB, 392, 102, true);
    juce::Graphics g (canvas);
    // Only the selected glow step is composed: step 8 gets an image and step 0 stays unbuilt.
    logo.glowStep = 8;
    logo.paint (g);
    EXPECT_TRUE (logo.composed[8].isValid());
    EXPECT_FALSE (logo.composed[0].isValid());
    // The letters' face is near white where the wordmark's middle is.
    const auto letters = (ink + juce::Point<float> (16.0f, 8.0f)).toNearestInt();
    // Counts pixels along a row 6 px above the centre of the letters; more than 20 bright pixels
    // means the face was drawn there.
    int bright = 0;
    for (int x = letters.getX(); x < letters.getRight(); ++x)
        bright += canvas.getPixelAt (x, letters.getCentreY() - 6).getBrightness() > 0.85f ? 1 : 0;
    EXPECT_GT (bright, 20);
}

TEST (NoticesOverlay, CardGeometryAtTheSmallestAndLargestWindows)
{
    const auto small = orvanenotices::Overlay::geometry ({ 0, 0, 720, 450 });
    // In the smallest window the card is inset 20 px on each side. The title and text are inset 16
    // px within it, and the 96 × 28 close button ends 16 px from the card's right edge (588 + 96 =
    // 684).
    EXPECT_EQ (small.card, juce::Rectangle<int> (20, 20, 680, 410));
    EXPECT_EQ (small.title, juce::Rectangle<int> (36, 20, 648, 40));
    EXPECT_EQ (small.text, juce::Rectangle<int> (36, 64, 648, 310));
    EXPECT_EQ (small.close, juce::Rectangle<int> (588, 384, 96, 28));
    const auto large = orvanenotices::Overlay::geometry ({ 0, 0, 1920, 1200 });
    // In a large window the card is capped at 720 × 560 and centred: (1920 - 720) / 2 = 600 and
    // (1200 - 560) / 2 = 320.
    EXPECT_EQ (large.card, juce::Rectangle<int> (600, 320, 720, 560));
}

TEST (NoticesOverlay, OpensReadOnlyAtTheTopAndClosesOnEscapeOrOutsideClicks)
{
    juce::Component parent;
    parent.setBounds (0, 0, 960, 600);
    orvanenotices::Overlay overlay;
    // Added hidden, so the overlay becomes visible only through open().
    parent.addChildComponent (overlay);
    overlay.setBounds (parent.getLocalBounds());
    overlay.open();
    ASSERT_NE (overlay.textView, nullptr);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.textView->isReadOnly());
    // Opening fills a read-only view with the full document and puts the caret at 0, the top.
    EXPECT_EQ (overlay.textView->getText(), orvanenotices::Overlay::document());
    EXPECT_TRUE (overlay.textView->getText().startsWith ("GYRELLE AUROLEN"));
    EXPECT_EQ (overlay.textView->getCaretPosition(), 0);

    // Keys stop at the card: none reaches the editor underneath.
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    overlay.open(); // reopened before the release runs: the children stay
    EXPECT_NE (overlay.textView, nullptr);

    const auto geo = orvanenotices::Overlay::geometry (overlay.getLocalBounds());
    // Builds a MouseEvent with the overlay as both the event and the originating component and
    // calls mouseDown directly, so no native window is needed.
    auto click = [&overlay] (juce::Point<int> at)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay,
                                  juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false);
        overlay.mouseDown (e);
    };
    click (geo.title.getCentre());
    EXPECT_TRUE (overlay.isVisible()) << "a click on the card keeps it";
    // (5, 5) lies outside the card in any layout, because the card is inset at least 20 px.
    click ({ 5, 5 });
    EXPECT_FALSE (overlay.isVisible());
}
