/*
 * Checks the key drawing helpers in Draw: lamp and label metrics by key height, label font
 * shrinking, ink and lamp colours, the pressed offset and two-line text, plus the FootKey's
 * right-click handling. Pixel checks render at scale 2 and sample with kittest::pixelAt at logical
 * points. A State with only its third flag set is treated as disabled, one with only its second
 * flag set as pressed.
 */
#include "KitTestSupport.h"
#include "kit/Draw.h"
#include "kit/FootKey.h"
#include "kit/Palette.h"

using namespace pyrelkit;
using kittest::kitFonts;

namespace
{
// The pyrel palette accent, shared as the key colour by every test here.
const juce::Colour accent = pyrel::palette().accent;
}

TEST (KeyDrawing, LampAndLabelMetricsForKeyHeights)
{
    struct Row
    {
        float h, lampDiameter, lampStrip, textHeight, rightMargin;
    };
    // The rows fit lamp diameter 0.22h with a floor of 4 (16 gives 3.52, so 4), a strip of 0.9h,
    // text height 0.42h held between 9 and 12 (28 gives 11.76), and a right margin of 0.35h.
    for (const auto& r : { Row { 28.0f, 6.16f, 25.2f, 11.76f, 9.8f }, Row { 16.0f, 4.0f, 14.4f, 9.0f, 5.6f },
                           Row { 40.0f, 8.8f, 36.0f, 12.0f, 14.0f } })
    {
        const juce::Rectangle<float> body (10.0f, 5.0f, 110.0f, r.h);
        const auto m = Draw::keyMetrics (body, true);
        EXPECT_NEAR (m.lampDiameter, r.lampDiameter, 1e-4f) << r.h;
        EXPECT_NEAR (m.lampStrip, r.lampStrip, 1e-4f) << r.h;
        EXPECT_NEAR (m.textHeight, r.textHeight, 1e-4f) << r.h;
        EXPECT_NEAR (body.getRight() - m.textArea.getRight(), r.rightMargin, 1e-4f) << r.h;
        EXPECT_NEAR (m.textArea.getX(), body.getX() + r.lampStrip, 1e-4f) << r.h;
        // The lamp is centred between 0.25h and the strip's end: for h 28 that is 10 + 7 + (25.2 -
        // 7) / 2 = 26.1.
        EXPECT_NEAR (m.lampCentre.x, body.getX() + 0.25f * r.h + (r.lampStrip - 0.25f * r.h) / 2.0f, 1e-4f) << r.h;
    }
    const auto plain = Draw::keyMetrics ({ 0, 0, 80, 28 }, false);
    // Without a lamp the text takes the whole body.
    EXPECT_EQ (plain.textArea, juce::Rectangle<float> (0, 0, 80, 28));
}

TEST (KeyDrawing, LabelsShrinkToFitButNotBelow072)
{
    const float height = 11.76f;
    for (const juce::String label : { "SYNC", "SYNCHRONISE", "SYNCHRONISED TO THE HOST" })
    {
        const auto area = 75.0f;
        const auto font = Draw::labelFont (kitFonts(), label, area, height);
        const auto natural = kitFonts().get (true, height, 0.14f).getStringWidthFloat (label);
        // A label fits when its natural width, at kerning 0.14, is within the area less 8 px of
        // padding.
        if (natural <= area - 8.0f)
        {
            EXPECT_FLOAT_EQ (font.getHeight(), height) << label;
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.14f);
        }
        else
        {
            // Otherwise the height scales by (area - 8) / natural, but never below 0.72, and the
            // kerning tightens to 0.1. A natural width of 100 gives 67/100 = 0.67, raised to 0.72,
            // so the height is about 8.47.
            EXPECT_NEAR (font.getHeight(), juce::jmax ((area - 8.0f) / natural, 0.72f) * height, 1e-4f) << label;
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
        }
        EXPECT_GE (font.getHeight(), 0.72f * height - 1e-4f);
    }
    EXPECT_NEAR (Draw::labelFont (kitFonts(), "SYNCHRONISED TO THE HOST", 75.0f, height).getHeight(), 0.72f * height, 1e-4f);
}

TEST (KeyDrawing, InkIsDarkOnTheLightAccentAndLampFollowsIt)
{
    // The accent's perceived brightness of about 0.631 is what makes the lit ink dark, while a
    // darker blue gets white ink.
    EXPECT_NEAR (accent.getPerceivedBrightness(), 0.631f, 0.002f);
    EXPECT_EQ (Draw::keyInk (Finish::pearl, true, {}, accent), juce::Colour (0xFF15171B));
    EXPECT_EQ (Draw::keyInk (Finish::pearl, true, {}, juce::Colour (0xFF3050A0)), juce::Colours::white);
    EXPECT_EQ (Draw::keyInk (Finish::pearl, false, {}, accent), juce::Colour (0xFF24262C));
    // When disabled, a lit key falls back to the unlit ink at alpha 0.45.
    EXPECT_EQ (Draw::keyInk (Finish::pearl, true, { false, false, true, false, false }, accent),
               juce::Colour (0xFF24262C).withAlpha (0.45f));

    const juce::Rectangle<float> body (0.5f, 1.0f, 109.0f, 28.0f);
    const auto lamp = Draw::keyMetrics (body, true).lampCentre;
    const auto draw = [&] (bool lit, State s)
    {
        return kittest::render (110, 30, 2.0f, juce::Colours::black, [&] (juce::Graphics& g)
                                { Draw::button (g, kitFonts(), Finish::pearl, body, "Sync", lit, s, accent, Icon::none, true); });
    };
    EXPECT_LE (kittest::distance (kittest::pixelAt (draw (true, {}), 2.0f, lamp), juce::Colour (0xFF15171B)), 4);
    // Unlit: a faint dark dot on the pearl body.
    const auto unlit = kittest::pixelAt (draw (false, {}), 2.0f, lamp);
    EXPECT_GT (unlit.getPerceivedBrightness(), 0.6f);
    EXPECT_LT (unlit.getPerceivedBrightness(), 0.85f);
    // Lit but disabled: the unlit lamp on a body at 0.45 in the lit colours.
    const auto disabled = draw (true, { false, false, true, false, false });
    // The point (100, 8) lies on the body, away from the lamp and the label.
    const auto bodyPixel = kittest::pixelAt (disabled, 2.0f, { 100.0f, 8.0f });
    EXPECT_GT (bodyPixel.getBlue(), bodyPixel.getGreen() + 20) << "accent hue";
    EXPECT_LT (bodyPixel.getPerceivedBrightness(), 0.5f) << "at 0.45 over black";
    // Over white the disabled lamp is only a faint shade, where the enabled lit lamp is near black.
    const auto overWhite = [&] (State s)
    {
        return kittest::pixelAt (kittest::render (110, 30, 2.0f, juce::Colours::white, [&] (juce::Graphics& g)
                                                  { Draw::button (g, kitFonts(), Finish::pearl, body, "Sync", true, s, accent, Icon::none, true); }),
                                 2.0f, lamp);
    };
    EXPECT_LT (overWhite ({}).getPerceivedBrightness(), 0.15f);
    // Over white, the faint disabled lamp stays above 0.4 brightness while the enabled lit lamp
    // stays below 0.15.
    EXPECT_GT (overWhite ({ false, false, true, false, false }).getPerceivedBrightness(), 0.4f);
}

TEST (KeyDrawing, PressedBodySitsHalfAPixelLower)
{
    const auto draw = [&] (bool down)
    {
        return kittest::render (60, 30, 2.0f, juce::Colours::black, [&] (juce::Graphics& g)
                                { Draw::keyBody (g, Finish::pearl, { 5.0f, 5.0f, 50.0f, 20.0f }, false, { false, down, false, false, false }, accent); });
    };
    const auto up = draw (false);
    const auto down = draw (true);
    int compared = 0;
    // The body's top highlight line stays on its whole logical row (physical rows 12 and 13).
    for (int y = 0; y + 1 < up.getHeight(); ++y)
        for (int x = 0; x < up.getWidth(); ++x)
        {
            if (y >= 11 && y <= 13)
                continue;
            // At scale 2 a half-pixel drop is one physical row, so each pressed row y + 1 must
            // match the unpressed row y. Rows 11 to 13 are skipped because the highlight line
            // there stays in place.
            EXPECT_LE (kittest::distance (down.getPixelAt (x, y + 1), up.getPixelAt (x, y)), 1) << x << "," << y;
            ++compared;
        }
    EXPECT_GT (compared, 0);
    // Physical (60, 10) is logical (30, 5), on the body's top edge.
    EXPECT_GT (kittest::distance (up.getPixelAt (60, 10), down.getPixelAt (60, 10)), 10) << "the top edge moved";
}

TEST (FootKey, RightClickCallsTheHookAndNeverToggles)
{
    bnrlkit::FootKey sync (kitFonts(), Finish::pearl, "Sync", "SYNC", accent, true);
    sync.setBounds (0, 0, 110, 30);
    sync.setVisible (true);
    // Toggling on click is turned on so the test can show that right clicks still leave the state
    // alone.
    sync.setClickingTogglesState (true);
    int menus = 0, clicks = 0;
    sync.onMenuClick = [&] { ++menus; };
    sync.onClick = [&] { ++clicks; };
    EXPECT_EQ (sync.getName(), "Sync");
    EXPECT_EQ (sync.getButtonText(), "SYNC");
    // The title is taken from the name "Sync", not from the button text "SYNC".
    EXPECT_EQ (sync.getTitle(), "Sync");

    const juce::Point<float> p (50, 15);
    for (auto mods : { kittest::rightButton, kittest::ctrlLeft })
    {
        sync.mouseDown (kittest::mouse (sync, p, mods, p));
        sync.mouseDrag (kittest::mouse (sync, p.translated (3, 0), mods, p, true));
        sync.mouseUp (kittest::mouse (sync, p.translated (3, 0), mods, p, true));
    }
    EXPECT_EQ (menus, 2);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (sync.getToggleState());

    sync.mouseDown (kittest::mouse (sync, p, kittest::leftButton, p));
    sync.mouseUp (kittest::mouse (sync, p, kittest::leftButton, p));
    EXPECT_EQ (clicks, 1);
    // A plain left click fires onClick once and toggles the state, and the menu hook is not
    // called.
    EXPECT_TRUE (sync.getToggleState());
    EXPECT_EQ (menus, 2);
}

TEST (KeyDrawing, TwoLineLabelsSplitAtTheCentre)
{
    const juce::Rectangle<float> area (0, 0, 100, 40);
    const auto image = kittest::render (100, 40, 2.0f, juce::Colours::black, [&] (juce::Graphics& g)
                                        { Draw::text (g, kitFonts(), "Top\nbottom", area, juce::Colours::white, 12.0f); });
    int above = 0, below = 0, top = 80, bottom = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                (y < 40 ? above : below)++;
                // Tracks the topmost and bottommost bright physical rows.
                top = std::min (top, y), bottom = std::max (bottom, y);
            }
    EXPECT_GT (above, 20);
    EXPECT_GT (below, 20);
    // Bands 0.92 * 12 + 2 high on each side of the centre.
    const auto band = (0.92f * 12.0f + 2.0f) * 2.0f;
    EXPECT_GE (top, (int) (40 - band) - 1);
    EXPECT_LE (bottom, (int) (40 + band) + 1);
}
