/*
 * Checks the header widgets through their public results: LED meter lamp counts, readouts, fall
 * rate and repaint areas; engage key hit area, clicks and body colour; dark key colours and
 * layout; preset field layout; icon bounds; and text ink bounds. Pixel checks render through
 * kittest::render, mostly at scale 2, and sample logical points scaled to physical pixels. The
 * repaint test attaches RepaintRecorder as the meter's cached image so that each repaint request
 * is captured as a rectangle.
 */
#include "KitTestSupport.h"
#include "kit/DarkKey.h"
#include "kit/EngageKey.h"
#include "kit/LedMeter.h"
#include "kit/Palette.h"
#include "kit/PresetField.h"

using kittest::fonts;

namespace
{
// Linear gain for a level in decibels, 10^(dB/20): -6 dB gives about 0.501 and -24 dB about 0.063.
float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

// Lit lamps of a row as a user sees them, by sampling each lamp's centre.
struct LampReading
{
    // Lamps whose centre pixel has a perceived brightness above 0.5.
    int lit = 0;
    // Can only become true at lamp index 15, the last of 16, and only when that lamp is within 30
    // per channel of the palette accent.
    bool lastIsAccent = false;
};

// Expects an image rendered at scale 2: lamp j has its centre at logical x = 14 + 6.6j, so lamp 15
// sits at x 113, which is physical pixel 226.
LampReading readRow (const juce::Image& image, float y)
{
    LampReading r;
    for (int j = 0; j < 16; ++j)
    {
        const auto p = image.getPixelAt (juce::roundToInt ((14.0f + 6.6f * (float) j) * 2.0f), juce::roundToInt (y * 2.0f));
        if (p.getPerceivedBrightness() > 0.5f)
        {
            ++r.lit;
            // Assigned on every lit lamp, but the j == 15 test makes every earlier lamp write
            // false.
            r.lastIsAccent = j == 15 && kittest::distance (p, pyrel::palette().accent) <= 30;
        }
    }
    return r;
}
} // namespace

TEST (LedMeter, LampCountsAndReadoutsForLevels)
{
    struct Case
    {
        float dB;
        int lamps;
        const char* readout;
    };
    // The rows pin the boundaries: -48.5 dB already reads -INF while -48.4 shows a number, -46.6
    // lights no lamp while -46.4 lights one, -1.6 gives 15 lamps and -1.5 all 16, and levels above
    // 0 dB stay at 16.
    const Case cases[] = {
        { -100.0f, 0, "-INF DB" }, { -48.5f, 0, "-INF DB" }, { -48.4f, 0, "-48.4 DB" }, { -46.6f, 0, "-46.6 DB" },
        { -46.4f, 1, "-46.4 DB" }, { -24.0f, 8, "-24.0 DB" }, { -1.6f, 15, "-1.6 DB" },  { -1.5f, 16, "-1.5 DB" },
        { 0.0f, 16, "0.0 DB" },    { 6.0f, 16, "6.0 DB" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (pyrel::LedMeter::lampCount (c.dB), c.lamps) << c.dB;
        EXPECT_EQ (pyrel::LedMeter::readoutText (c.dB), c.readout) << c.dB;
    }
}

TEST (LedMeter, PaintedLampsAndReadoutFollowPushedLevels)
{
    struct Case
    {
        float left, right;
        int leftLamps, rightLamps;
        const char* readout;
    };
    // The readout follows the louder channel: left -1.6 with right -1.5 reads -1.5 DB, and -24
    // with -12 reads -12.0 DB.
    const Case cases[] = {
        { 0.0f, 0.0f, 0, 0, "-INF DB" },
        { 1.0f, 1.0f, 16, 16, "0.0 DB" },
        { gainOf (-1.6f), gainOf (-1.5f), 15, 16, "-1.5 DB" },
        { gainOf (-24.0f), gainOf (-12.0f), 8, 12, "-12.0 DB" },
    };
    for (const auto& c : cases)
    {
        // A fresh meter for each row, so no fall from an earlier row carries over.
        pyrel::LedMeter meter (fonts(), "IN");
        meter.setBounds (0, 0, 120, 56);
        meter.push (c.left, c.right, 1.0 / 30.0);
        // Item 1 of the layout is the readout text.
        EXPECT_EQ (meter.layout()[1].text, c.readout);
        // The red background makes any pixel the meter leaves unpainted show up in the background
        // check below.
        const auto image = kittest::render (120, 56, 2.0f, juce::Colours::red, [&] (juce::Graphics& g) { meter.paint (g); });
        const auto left = readRow (image, meter.rowY (0));
        const auto right = readRow (image, meter.rowY (1));
        EXPECT_EQ (left.lit, c.leftLamps) << c.readout;
        EXPECT_EQ (right.lit, c.rightLamps) << c.readout;
        // The accent on the last lamp is checked on the left row only, and it is expected exactly
        // when all 16 lamps are lit.
        EXPECT_EQ (left.lastIsAccent, c.leftLamps == 16);
        EXPECT_EQ (image.getPixelAt (2, 2), pyrel::palette().bar) << "opaque black background";
    }
}

TEST (LedMeter, FallsAt26DecibelsPerSecondAndRisesAtOnce)
{
    pyrel::LedMeter meter (fonts(), "OUT");
    meter.setBounds (0, 0, 120, 56);
    // Both channels rise at once: 1.0 becomes 0 dB and the second channel -6 dB within one push.
    meter.push (1.0f, gainOf (-6.0f), 1.0 / 30.0);
    EXPECT_FLOAT_EQ (meter.left, 0.0f);
    EXPECT_NEAR (meter.right, -6.0f, 1e-4f);

    double t = 0.0;
    int pushes = 0;
    // Silence at 1/30 s per push lowers the level by 26/30, about 0.867 dB, per step, until no
    // lamp is lit and the level is at or below -48 dB.
    while (pyrel::LedMeter::lampCount (meter.left) > 0 || meter.left > -48.0f)
    {
        meter.push (0.0f, 0.0f, 1.0 / 30.0);
        t += 1.0 / 30.0;
        ++pushes;
        if (pushes == 1)
        {
            EXPECT_NEAR (meter.left, -26.0f / 30.0f, 1e-4f);
        }
        // Stops the loop if the meter never reaches the floor.
        ASSERT_LT (pushes, 200);
    }
    // 48 / 26 is about 1.846 s, roughly 56 pushes, with one push of tolerance.
    EXPECT_NEAR (t, 48.0 / 26.0, 1.0 / 30.0) << "reaches the floor after about 1.85 s";
    // The right channel fell at the same rate from -6 dB, so after about 1.85 s it is near -54 dB.
    EXPECT_NEAR (meter.right, -6.0f - 26.0f * (float) t, 1e-3f);
    EXPECT_NEAR (meter.readout, meter.left, 1e-6f);

    // A long gap falls no further than the new level.
    meter.push (gainOf (-60.0f), 0.0f, 10.0);
    // Ten seconds of fall would be 260 dB, but the fall stops at the new level of -60 dB, which is
    // below the -INF threshold.
    EXPECT_NEAR (meter.left, -60.0f, 1e-3f);
    EXPECT_EQ (meter.layout()[1].text, "-INF DB");
    meter.push (gainOf (-3.0f), 0.0f, 1.0 / 30.0);
    // Rising needs only one push: from -60 dB straight to -3 dB.
    EXPECT_NEAR (meter.left, -3.0f, 1e-3f);
    EXPECT_EQ (meter.layout()[1].text, "-3.0 DB");
}

TEST (EngageKey, HitsTheSquareAroundTheRoundKeyOnly)
{
    pyrel::EngageKey engage (fonts());
    engage.setBounds (0, 0, 136, 40);
    struct Case
    {
        int x, y;
        bool hit;
    };
    // Hits are accepted for x from 96 through 137 and y from -1 through 40, a pixel beyond the
    // component's own bounds on three sides, while x 40 over the label is refused.
    const Case cases[] = {
        { 117, 20, true },  { 97, 20, true },   { 96, 20, true },  { 95, 20, false }, { 137, 20, true },
        { 138, 20, false }, { 117, -1, true },  { 117, -2, false }, { 117, 40, true }, { 117, 41, false },
        { 40, 20, false }, // the label
    };
    for (const auto& c : cases)
        EXPECT_EQ (engage.hitTest (c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST (EngageKey, RightClickCallsTheHookAndNeverToggles)
{
    pyrel::EngageKey engage (fonts());
    engage.setBounds (0, 0, 136, 40);
    engage.setVisible (true);
    int menus = 0, clicks = 0;
    engage.onMenuClick = [&] { ++menus; };
    engage.onClick = [&] { ++clicks; };
    const juce::Point<float> p (117, 20);
    // A ctrl+left click counts as a right click; each gesture drags one pixel before release.
    for (auto mods : { kittest::rightButton, kittest::ctrlLeft })
    {
        engage.mouseDown (kittest::mouse (engage, p, mods, p));
        engage.mouseDrag (kittest::mouse (engage, p.translated (1, 1), mods, p, true));
        engage.mouseUp (kittest::mouse (engage, p.translated (1, 1), mods, p, true));
    }
    // One menu call for each gesture and no click, even though the mouse moved while held.
    EXPECT_EQ (menus, 2);
    EXPECT_EQ (clicks, 0);
    // A plain click 3 px outside the round key still presses it.
    const juce::Point<float> nearEdge (97, 20);
    engage.mouseDown (kittest::mouse (engage, nearEdge, kittest::leftButton, nearEdge));
    engage.mouseUp (kittest::mouse (engage, nearEdge, kittest::leftButton, nearEdge));
    EXPECT_EQ (clicks, 1);
}

TEST (EngageKey, EngagedKeyIsLightAndBypassedDark)
{
    pyrel::EngageKey engage (fonts());
    engage.setBounds (0, 0, 136, 40);
    const auto bodyAt = [&] (bool engaged)
    {
        // Sets the state directly, without a click, so only painting is tested.
        engage.engaged = engaged;
        const auto image = kittest::render (136, 40, 1.0f, pyrel::palette().bar,
                                            [&] (juce::Graphics& g) { engage.paintEntireComponent (g, true); });
        // The point (104, 20), sampled at scale 1, lies on the key body.
        return image.getPixelAt (136 - 36 + 4, 20);
    };
    EXPECT_LE (kittest::distance (bodyAt (true), pyrel::palette().text), 2);
    EXPECT_LE (kittest::distance (bodyAt (false), pyrel::palette().surface), 2);
    EXPECT_EQ (engage.layout()[0].text, "ENGAGE");
    // The label takes the left 86 px at full height.
    EXPECT_EQ (engage.layout()[0].area, juce::Rectangle<float> (0, 0, 86, 40));
}

TEST (DarkKey, BodyAndInkFollowLitOverDownAndDisabled)
{
    const auto& p = pyrel::palette();
    struct Case
    {
        bool lit, enabled;
        juce::Button::ButtonState state;
        juce::Colour body;
    };
    // Rows for the body colour at each state: lit takes the text colour, and disabled shows the
    // surface at alpha 0.6.
    const Case cases[] = {
        { false, true, juce::Button::buttonNormal, p.surface },
        { false, true, juce::Button::buttonOver, p.surfaceHover },
        { false, true, juce::Button::buttonDown, p.surfaceHover.darker (0.15f) }, // pressed keys are under the mouse
        { true, true, juce::Button::buttonNormal, p.text },
        { false, false, juce::Button::buttonNormal, p.surface.withAlpha (0.6f) },
    };
    for (const auto& c : cases)
    {
        // An empty last argument makes an icon-only key, which lays out no text.
        pyrel::DarkKey key (fonts(), "Undo", pyrel::Icon::undo, "");
        key.setBounds (0, 0, 28, 28);
        key.lit = c.lit;
        key.setEnabled (c.enabled);
        // Forces the button state without mouse events.
        key.setState (c.state);
        // Rendered over transparent black, so the 0.6 alpha of the disabled body survives in the
        // pixel and can match the withAlpha colour.
        const auto image = kittest::render (28, 28, 1.0f, juce::Colours::transparentBlack,
                                            [&] (juce::Graphics& g) { key.paintEntireComponent (g, true); });
        // x 4, y 14 lies on the body, clear of the icon.
        EXPECT_LE (kittest::distance (image.getPixelAt (4, 14), c.body), 2) << c.lit << c.enabled << (int) c.state;
        // The icon: its darkest or brightest pixel shows the ink.
        float extreme = c.lit ? 1.0f : 0.0f;
        int alpha = 0;
        for (int y = 5; y < 23; ++y)
            for (int x = 5; x < 23; ++x)
            {
                const auto px = image.getPixelAt (x, y);
                // Brightness scaled by alpha gives the pixel as it would look composited over
                // black.
                const auto seen = px.getPerceivedBrightness() * px.getFloatAlpha(); // as over black
                extreme = c.lit ? std::min (extreme, seen) : std::max (extreme, seen);
                alpha = std::max (alpha, (int) px.getAlpha());
            }
        if (c.lit)
            EXPECT_LT (extreme, 0.2f);
        else if (c.enabled)
            EXPECT_GT (extreme, 0.9f);
        else
            EXPECT_LT (extreme, 0.65f) << "disabled icon at alpha 0.35";
    }
}

TEST (DarkKey, TextKeysLayOutTheirTextUnchanged)
{
    pyrel::DarkKey key (fonts(), "A>B", pyrel::Icon::none, "A>B");
    key.setBounds (0, 0, 44, 28);
    const auto items = key.layout();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "A>B");
    // A 28 px high key lays out its text at 12 px.
    EXPECT_FLOAT_EQ (items[0].font.getHeight(), 12.0f);
    EXPECT_EQ (items[0].colour, pyrel::palette().text);
    key.lit = true;
    EXPECT_EQ (key.layout()[0].colour, pyrel::palette().ink);
    // An icon key with empty text lays out nothing.
    EXPECT_TRUE (pyrel::DarkKey (fonts(), "Menu", pyrel::Icon::menu, "").layout().empty());
}

TEST (PresetField, NameAndTagShareTheFieldAndTheTagKeepsItsWidth)
{
    pyrel::PresetField field (fonts());
    field.setBounds (0, 0, 216, 28);
    field.presetName = "Wide orbit";
    field.tag = "factory";
    const auto items = field.layout();
    ASSERT_EQ (items.size(), 2u);
    // The tag's width is measured in the bold face at 9 px with kerning 0.18, matching the
    // upper-case text the field lays out.
    const auto t = fonts().get (true, 9.0f, 0.18f).getStringWidthFloat ("FACTORY");
    EXPECT_EQ (items[0].text, "WIDE ORBIT");
    EXPECT_EQ (items[1].text, "FACTORY");
    // The name starts at x 12 and ends at 186 - t; the tag runs from 200 - t to 204. With t = 40,
    // the name spans 12..146 and the tag 160..204, leaving a 14 px gap.
    EXPECT_EQ (items[0].area, juce::Rectangle<float> (12.0f, 0.0f, 204.0f - (t + 30.0f), 28.0f));
    EXPECT_EQ (items[1].area, juce::Rectangle<float> (216.0f - 16.0f - t, 0.0f, t + 4.0f, 28.0f));
    EXPECT_LT (items[0].area.getRight(), items[1].area.getX());
}

TEST (Icons, EveryIconDrawsInsideItsAreaAndNoneDrawsNothing)
{
    // Icons 1 to 9 must draw more than 20 pixels, while 0 and 10 must draw none.
    for (int icon = 0; icon <= 10; ++icon)
    {
        const auto image = kittest::render (40, 40, 1.0f, juce::Colours::transparentBlack, [&] (juce::Graphics& g)
                                            { pyrel::drawIcon (g, (pyrel::Icon) icon, { 11, 11, 18, 18 }, juce::Colours::white); });
        int inside = 0, outside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    (juce::Rectangle<int> (10, 10, 20, 20).contains (x, y) ? inside : outside)++;
        EXPECT_EQ (outside, 0) << icon;
        if (icon >= 1 && icon <= 9)
            EXPECT_GT (inside, 20) << icon;
        else
            EXPECT_EQ (inside, 0) << icon;
    }
}

TEST (TextItemInk, BoundsOfTheDrawnGlyphs)
{
    pyrel::TextItem item { "AUROLEN", fonts().get (true, 20.0f, 0.0f), { 0, 0, 300, 40 }, juce::Justification::centred,
                           juce::Colours::white };
    // ink() measures the drawn glyphs, not the item's area, so its height stays below the 20 px
    // font and its centre sits at the middle of the 300 x 40 area.
    const auto ink = item.ink();
    EXPECT_GT (ink.getWidth(), 50.0f);
    EXPECT_LT (ink.getHeight(), 20.0f);
    EXPECT_NEAR (ink.getCentreX(), 150.0f, 2.0f);
    EXPECT_NEAR (ink.getCentreY(), 20.0f, 3.0f);
}

namespace
{
// Records the areas a component asks to have repainted.
struct RepaintRecorder : public juce::CachedComponentImage
{
    // Painting is not needed; only the repaint requests are recorded.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // Set when the whole component is marked for repaint.
        whole = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        // Each partial repaint rectangle, in the order it was requested.
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
    bool whole = false;
};
} // namespace

TEST (LedMeter, PushRepaintsOnlyChangedLampsAndReadout)
{
    pyrel::LedMeter meter (fonts(), "IN");
    meter.setBounds (0, 0, 120, 56);
    meter.setVisible (true);
    // The component takes ownership of the cached image, so the test keeps only a raw pointer to
    // it.
    auto* recorder = new RepaintRecorder();
    meter.setCachedComponentImage (recorder);
    // Cleared after attaching, so only the pushes below count.
    recorder->whole = false;

    meter.push (1.0f, gainOf (-24.0f), 1.0 / 30.0); // left 0 -> 16 lamps, right 0 -> 8
    // The left row repaints the 16 lamps, 105 px wide; the right row repaints only its 8 lit
    // lamps, 53 px wide; the readout band is y 41..54 across the full width.
    const std::vector<juce::Rectangle<int>> first { { 11, 20, 105, 6 }, { 11, 29, 53, 6 }, { 0, 41, 120, 13 } };
    EXPECT_EQ (recorder->areas, first);

    recorder->areas.clear();
    meter.push (1.0f, gainOf (-24.0f), 1.0 / 30.0);
    EXPECT_TRUE (recorder->areas.empty()) << "a steady signal costs no drawing";

    // Within one push the left row falls less than a lamp: only the readout changes.
    meter.push (gainOf (-2.0f), gainOf (-24.0f), 1.0 / 30.0);
    const std::vector<juce::Rectangle<int>> readoutOnly { { 0, 41, 120, 13 } };
    EXPECT_EQ (recorder->areas, readoutOnly);

    // After a long gap it drops to the new level: one lamp (16 -> 15).
    recorder->areas.clear();
    // One second would fall 26 dB, but the fall stops at -2 dB. That is below -1.5 and at or above
    // -1.6, so 15 lamps stay lit and only lamp 16 at x 110 is repainted.
    meter.push (gainOf (-2.0f), gainOf (-24.0f), 1.0);
    const std::vector<juce::Rectangle<int>> fall { { 110, 20, 6, 6 }, { 0, 41, 120, 13 } };
    EXPECT_EQ (recorder->areas, fall);
    EXPECT_FALSE (recorder->whole);
}
