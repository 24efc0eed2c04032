/*
 * Checks the knob kit end to end. knobLayout turns a KnobTexts set into positioned, upper-cased
 * TextItems around a knob centre, with sizes taken from the face radius and inks chosen from the
 * State, and TextItem::draw paints an embossed outline. RoomKnob places itself from a centre and
 * diameter, hit-tests only its circle and routes right clicks to a menu hook. It also builds its
 * texts from value and caption functions and groups mouse-wheel bursts into single undo steps.
 * Expected areas are kept as offsets from the knob centre and shifted by it, so the same numbers
 * hold at any position.
 */
#include "KitTestSupport.h"
#include "support/StubProcessor.h"
#include "kit/Inks.h"
#include "kit/KnobGeometry.h"
#include "kit/KnobLayout.h"
#include "kit/Palette.h"
#include "kit/RoomKnob.h"
#include "plugin/UndoHistory.h"

using namespace pyrelkit;
using kittest::kitFonts;

namespace
{
// The knob colour passed to every layout call; pressed and transparent-inside cases derive their
// inks from it.
const juce::Colour accent = pyrel::palette().accent;
// A fixed opaque colour passed as the inside ink; at rest the value text is drawn in exactly this
// colour.
const juce::Colour inside (0xFF1D1F24);

// Returns the first item whose text matches exactly, or null. Layout upper-cases names and units,
// so callers search for the upper-case form.
const TextItem* find (const Layout& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

// ASSERT_NE returns only from this helper, so a missing item skips its area checks without
// stopping the calling test. Each edge is compared within 0.002 px to absorb float rounding in
// font metrics.
void expectArea (const TextItem* item, juce::Rectangle<float> expected, const char* what)
{
    ASSERT_NE (item, nullptr) << what;
    EXPECT_NEAR (item->area.getX(), expected.getX(), 2e-3f) << what;
    EXPECT_NEAR (item->area.getY(), expected.getY(), 2e-3f) << what;
    EXPECT_NEAR (item->area.getWidth(), expected.getWidth(), 2e-3f) << what;
    EXPECT_NEAR (item->area.getHeight(), expected.getHeight(), 2e-3f) << what;
}
} // namespace

TEST (KnobLayout, LabelAreasAroundLargeAndMediumKnobs)
{
    // One knob size with its diameter and the expected area of each of the six items, as offsets
    // from the knob centre.
    struct Row
    {
        KnobSize size;
        float d;
        juce::Rectangle<float> name, number, unit, caption, minLegend, maxLegend;
    };
    // Worked example: the large name box { -115, -101, 230, 16.5 } plus the centre (300, 200) is
    // expected at x 185, y 99, 230 wide. It is centred on the knob because -115 is half of 230.
    const Row rows[] = {
        { KnobSize::large, 150.0f, { -115, -101, 230, 16.5f }, { -54.84375f, -18.28125f, 109.6875f, 29.25f },
          { -48.75f, 10.96875f, 97.5f, 12 }, { -115, 81, 230, 14 }, { -114.5f, 58.5f, 56, 12 }, { 58.5f, 58.5f, 56, 12 } },
        { KnobSize::medium, 56.0f, { -68, -49, 136, 15 }, { -19.481f, -9.091f, 38.963f, 14.546f },
          { -17.317f, 5.455f, 34.634f, 12 }, { -68, 31, 136, 12 }, { -81.6f, 18.08f, 56, 12 }, { 25.6f, 18.08f, 56, 12 } },
    };
    const juce::Point<float> c (300.0f, 200.0f);
    for (const auto& r : rows)
    {
        // Five texts give six items, because the value "2 bars" is split into a number "2" and a
        // unit "BARS".
        const KnobTexts texts { "Orbit", "2 bars", "per circle", "Off", "8 bars" };
        // A default State is the knob at rest.
        const auto items = knobLayout (kitFonts(), Finish::pearl, r.size, c, r.d, texts, {}, accent, inside);
        ASSERT_EQ (items.size(), 6u);
        expectArea (find (items, "ORBIT"), r.name + c, "name");
        expectArea (find (items, "2"), r.number + c, "number");
        expectArea (find (items, "BARS"), r.unit + c, "unit");
        expectArea (find (items, "PER CIRCLE"), r.caption + c, "caption");
        expectArea (find (items, "OFF"), r.minLegend + c, "min legend");
        expectArea (find (items, "8 BARS"), r.maxLegend + c, "max legend");
        // The min legend ends 58.5 px left of the centre and is right-justified toward the knob;
        // the max legend starts 58.5 px right of it and mirrors that.
        EXPECT_EQ (find (items, "OFF")->justification, juce::Justification (juce::Justification::centredRight));
        EXPECT_EQ (find (items, "8 BARS")->justification, juce::Justification (juce::Justification::centredLeft));
        // On the pearl finish every large and medium label is embossed, unlike the small knob's
        // labels further down.
        for (const auto& item : items)
            EXPECT_TRUE (item.emboss) << item.text;
    }
}

TEST (KnobLayout, ValueWithoutUnitIsCentredAndEmptyTextsMakeNoItems)
{
    const juce::Point<float> c (0.0f, 0.0f);
    // f is the face radius the layout derives its sizes from. The lone value box is 1.8 f wide and
    // 1.2 times the value height 0.40 f tall, centred on the knob.
    const auto f = KnobGeometry::make (Finish::pearl, 150.0f, KnobSize::large).faceRadius;
    const auto items = knobLayout (kitFonts(), Finish::pearl, KnobSize::large, c, 150.0f, { "Mix", "Off", "", "", "" }, {},
                                   accent, inside);
    // Only the name and value are non-empty, so an empty unit, caption or legend must produce no
    // item at all.
    ASSERT_EQ (items.size(), 2u);
    const auto vh = 0.40f * f;
    expectArea (find (items, "OFF"), { -0.9f * f, -0.6f * vh, 1.8f * f, 1.2f * vh }, "lone value");
    EXPECT_NE (find (items, "MIX"), nullptr) << "names are upper-cased";
}

TEST (KnobLayout, WideNumbersShrinkButNotBelow055)
{
    const auto f = KnobGeometry::make (Finish::pearl, 150.0f, KnobSize::large).faceRadius;
    const auto normal = 0.40f * f;
    // The numbers run from narrow to one wide enough to reach the size floor.
    for (const juce::String number : { "1", "-180.0", "8888", "888888888888" })
    {
        const auto items = knobLayout (kitFonts(), Finish::pearl, KnobSize::large, {}, 150.0f, { "", number, "", "", "" },
                                       {}, accent, inside);
        ASSERT_EQ (items.size(), 1u);
        const auto width = kitFonts().get (true, normal, 0.0f).getStringWidthFloat (number);
        // A number wider than 1.3 f shrinks the font by 1.3 f / width, but never below 0.55 of the
        // normal height. For example, a width of 2.6 f gives 0.5, which is lifted to 0.55.
        const auto expected = width > 1.3f * f ? normal * juce::jmax (1.3f * f / width, 0.55f) : normal;
        EXPECT_NEAR (items[0].font.getHeight(), expected, 1e-3f) << number;
        // The floor must hold whatever the formula above gives; the small tolerance covers float
        // error.
        EXPECT_GE (items[0].font.getHeight(), 0.55f * normal - 1e-4f);
    }
}

TEST (KnobLayout, InksFollowTheState)
{
    const KnobTexts texts { "Room", "35 %", "", "", "" };
    // Lays the knob out anew for the given state and returns the colour of the item with that
    // text.
    const auto inkOf = [&] (const State& s, const juce::String& text)
    { return find (knobLayout (kitFonts(), Finish::pearl, KnobSize::large, {}, 150.0f, texts, s, accent, inside), text)->colour; };
    // Both states are set by position: down sets the first two flags, disabled only the third.
    const State down { true, true, false, false, false };
    const State disabled { false, false, true, false, false };
    EXPECT_EQ (inkOf ({}, "35"), inside);
    EXPECT_EQ (inkOf (down, "35"), accent.darker (0.45f)) << "the face is light, so pressed text goes dark";
    EXPECT_EQ (inkOf (disabled, "35"), inks().faint);
    // The unit uses the inside ink at 75 % opacity, dimmer than the number beside it.
    EXPECT_EQ (inkOf ({}, "%"), inside.withAlpha (0.75f));
    // The name uses the kit's light ink and turns faint only when disabled.
    EXPECT_EQ (inkOf ({}, "ROOM"), inks().light);
    EXPECT_EQ (inkOf (disabled, "ROOM"), inks().faint);
    // A transparent inside ink falls back to the value ink.
    const auto light = knobLayout (kitFonts(), Finish::pearl, KnobSize::large, {}, 150.0f, texts, down, accent,
                                   juce::Colours::transparentBlack);
    // With the inside ink transparent, the pressed value is the accent mixed 35 % toward white
    // instead of darkened.
    EXPECT_EQ (find (light, "35")->colour, accent.interpolatedWith (juce::Colours::white, 0.35f));
}

TEST (KnobLayout, EmbossOutlineShowsOnEverySideAndFurtherBelow)
{
    // A white glyph on black with a red emboss colour, so outline pixels can be told from glyph
    // pixels by colour alone.
    TextItem item;
    item.text = "I";
    item.font = kitFonts().get (true, 40.0f, 0.0f);
    item.area = { 0, 0, 60, 60 };
    item.colour = juce::Colours::white;
    item.emboss = true;
    item.embossColour = juce::Colours::red;
    const auto image = kittest::render (60, 60, 1.0f, juce::Colours::black, [&] (juce::Graphics& g) { item.draw (g); });
    // Rows and columns where red (the outline) appears beyond the white glyph.
    int whiteTop = 60, whiteBottom = -1, redTop = 60, redBottom = -1, whiteLeft = 60, redLeft = 60;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Near-white pixels count as glyph and strongly red ones as outline; anti-aliased
            // blends fail both tests and are ignored.
            if (p.getRed() > 200 && p.getGreen() > 200)
            {
                whiteTop = std::min (whiteTop, y), whiteBottom = std::max (whiteBottom, y), whiteLeft = std::min (whiteLeft, x);
            }
            else if (p.getRed() > 120 && p.getGreen() < 60)
            {
                redTop = std::min (redTop, y), redBottom = std::max (redBottom, y), redLeft = std::min (redLeft, x);
            }
        }
    // The outline reaches exactly one pixel beyond the glyph above and to the left, and one or two
    // pixels below it.
    EXPECT_EQ (whiteTop - redTop, 1);
    EXPECT_EQ (whiteLeft - redLeft, 1);
    EXPECT_GE (redBottom - whiteBottom, 1);
    EXPECT_LE (redBottom - whiteBottom, 2);
}

TEST (Knob, BoundsForEachSize)
{
    // Large knob at (168, 300) with diameter 150: the bounds are 230 by 224, and the centre sits
    // at (115, 103) inside them rather than in the middle of the box.
    EXPECT_EQ (Knob::boundsFor (KnobSize::large, { 168, 300 }, 150), juce::Rectangle<int>::leftTopRightBottom (53, 197, 283, 421));
    EXPECT_EQ (Knob::boundsFor (KnobSize::medium, { 360.5f, 474 }, 56), juce::Rectangle<int>::leftTopRightBottom (292, 423, 429, 524));

    // The small knob at (178, 572) with diameter 22 gets bounds 62 by 55, and its centre in
    // component coordinates is (31, 27).
    bnrlkit::RoomKnob mix (kitFonts(), Finish::pearl, KnobSize::small, "Mix", accent, { 178, 572 }, 22);
    EXPECT_EQ (mix.getBounds(), juce::Rectangle<int>::leftTopRightBottom (147, 545, 209, 600));
    EXPECT_EQ (mix.centre, juce::Point<float> (31, 27));
    bnrlkit::RoomKnob orbit (kitFonts(), Finish::pearl, KnobSize::large, "Orbit", accent, { 168, 300 }, 150);
    EXPECT_EQ (orbit.getBounds(), juce::Rectangle<int>::leftTopRightBottom (53, 197, 283, 421));
    EXPECT_EQ (orbit.centre, juce::Point<float> (115, 103));
    // The centre seen through the Knob base equals RoomKnob's, and the diameter is kept exactly as
    // given.
    EXPECT_EQ (orbit.Knob::centre, orbit.centre);
    EXPECT_FLOAT_EQ (orbit.Knob::diameter, 150.0f);
}

TEST (Knob, HitsWithinFourPixelsOfTheCircle)
{
    for (auto [size, d] : { std::pair { KnobSize::large, 150.0f }, { KnobSize::medium, 56.0f }, { KnobSize::small, 22.0f } })
    {
        bnrlkit::RoomKnob knob (kitFonts(), Finish::pearl, size, "K", accent, { 200, 200 }, d);
        const auto c = knob.centre;
        const auto r = d / 2.0f;
        // The hit area is the face circle grown by 4 px. With r 75 on the large knob, 79 px right
        // of the centre hits and 80 px misses; the same holds straight up.
        EXPECT_TRUE (knob.hitTest ((int) c.x, (int) c.y)) << d;
        EXPECT_TRUE (knob.hitTest ((int) (c.x + r + 4), (int) c.y)) << d;
        EXPECT_FALSE (knob.hitTest ((int) (c.x + r + 5), (int) c.y)) << d;
        EXPECT_TRUE (knob.hitTest ((int) c.x, (int) (c.y - r - 4))) << d;
        EXPECT_FALSE (knob.hitTest ((int) c.x, (int) (c.y - r - 5))) << d;
        // The component's corner holds only label area, which must not catch clicks.
        EXPECT_FALSE (knob.hitTest (0, 0)) << "labels pass clicks through";
    }
}

TEST (Knob, RightClickCallsTheHookAndNeverMovesTheValue)
{
    // Both the right button and the left button with ctrl count as the menu gesture.
    for (auto mods : { kittest::rightButton, kittest::ctrlLeft })
    {
        bnrlkit::RoomKnob knob (kitFonts(), Finish::pearl, KnobSize::large, "Orbit", accent, { 200, 200 }, 150);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setVisible (true);
        int menus = 0;
        knob.onMenuClick = [&] { ++menus; };
        const auto c = knob.centre;

        // The press only raises menuClick; the knob is not marked down, so no turning drag begins.
        knob.mouseDown (kittest::mouse (knob, c, mods, c));
        EXPECT_TRUE (knob.menuClick);
        EXPECT_FALSE (knob.state().down);
        // An 80 px drag up with the menu gesture must still leave the value at 0.5, and by the
        // time of release the hook has run once.
        knob.mouseDrag (kittest::mouse (knob, c.translated (40, -80), mods, c, true));
        knob.mouseUp (kittest::mouse (knob, c.translated (40, -80), mods, c, true));
        EXPECT_EQ (menus, 1);
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
        // The flag is cleared on release, so it cannot leak into the next gesture.
        EXPECT_FALSE (knob.menuClick);

        // The next left drag turns the knob as usual: 26 px up is a tenth of the large knob's travel.
        knob.mouseDown (kittest::mouse (knob, c, kittest::leftButton, c));
        knob.mouseDrag (kittest::mouse (knob, c.translated (0, -26), kittest::leftButton, c, true));
        knob.mouseUp (kittest::mouse (knob, c.translated (0, -26), kittest::leftButton, c, true));
        // A tenth per 26 px means 260 px spans the whole 0 to 1 range, so starting from 0.5 the
        // value lands on 0.6.
        EXPECT_NEAR (knob.getValue(), 0.6, 1e-9);
        EXPECT_EQ (menus, 1);
    }
}

TEST (Knob, LayoutUsesValueAndCaptionFunctions)
{
    bnrlkit::RoomKnob knob (kitFonts(), Finish::pearl, KnobSize::large, "Orbit", accent, { 200, 200 }, 150);
    // Range 0 to 6 in whole steps, so the value 3 is kept exactly.
    knob.setRange (0.0, 6.0, 1.0);
    knob.setValue (3.0, juce::dontSendNotification);
    // Without value or caption functions, layout shows the stored texts.
    knob.texts.value = "stored";
    knob.texts.caption = "stored caption";
    EXPECT_NE (find (knob.layout(), "STORED"), nullptr);
    EXPECT_NE (find (knob.layout(), "STORED CAPTION"), nullptr);
    // Once set, these functions are called with the current value at each layout and replace the
    // stored texts. Here "3 bars" becomes the items "3" and "BARS".
    knob.valueText = [] (double v) { return juce::String ((int) v) + " bars"; };
    // The caption branch depends on the value; 3 is above 0, so "per circle" is shown.
    knob.captionText = [] (double v) { return v > 0 ? juce::String ("per circle") : juce::String ("still"); };
    const auto items = knob.layout();
    EXPECT_NE (find (items, "3"), nullptr);
    EXPECT_NE (find (items, "BARS"), nullptr);
    EXPECT_NE (find (items, "PER CIRCLE"), nullptr);
    // The stored value text no longer appears once valueText is set.
    EXPECT_EQ (find (items, "STORED"), nullptr);
}

TEST (Knob, SmallKnobShowsTitleAboveAndValueBelow)
{
    bnrlkit::RoomKnob mix (kitFonts(), Finish::pearl, KnobSize::small, "Mix", accent, { 178, 572 }, 22);
    mix.setRange (0.0, 1.0);
    // For the small knob, kitLayout returns the title first and the value second.
    auto items = mix.kitLayout();
    ASSERT_EQ (items.size(), 2u) << "both items even when the value text is empty";
    EXPECT_EQ (items[0].text, "MIX");
    // With no valueText function, the value item exists but holds no text.
    EXPECT_EQ (items[1].text, "");
    mix.valueText = [] (double v) { return juce::String (juce::roundToInt (v * 100)) + " %"; };
    mix.setValue (0.5, juce::dontSendNotification);
    items = mix.kitLayout();
    const auto c = mix.centre;
    // With r = 11, the 14 px title ends 1 px above the face top (c.y - 26 + 14 = c.y - 12), and
    // the 13 px value starts 3 px below the face bottom. Both are 80 px wide and centred.
    expectArea (&items[0], { c.x - 40, c.y - 11 - 15, 80, 14 }, "title");
    expectArea (&items[1], { c.x - 40, c.y + 11 + 3, 80, 13 }, "value");
    EXPECT_EQ (items[1].text, "50 %");
    // Small-knob labels use plain palette text colours, not knob inks, and are not embossed.
    EXPECT_EQ (items[0].colour, pyrel::palette().text);
    EXPECT_EQ (items[1].colour, pyrel::palette().textDim);
    EXPECT_FALSE (items[0].emboss);
    mix.setEnabled (false);
    EXPECT_EQ (mix.kitLayout()[0].colour, pyrel::palette().textDim);

    // Painted: the title's pixels sit above the face and the value's below it.
    const auto image = kittest::render (mix.getWidth(), mix.getHeight(), 2.0f, juce::Colours::black,
                                        [&] (juce::Graphics& g) { mix.paint (g); });
    // A brightness above 0.3 at the centre, against the black background, shows the face was
    // painted there.
    EXPECT_GT (image.getPixelAt ((int) (c.x * 2), (int) (c.y * 2)).getPerceivedBrightness(), 0.3f);
}

namespace
{
// A processor with one parameter, enough for an undo history to watch.
class OneParameterProcessor : public StubProcessor
{
public:
    // Once added, the parameter belongs to the processor. The raw pointer is kept only to read the
    // value and attach the knob. The range is 0 to 1 with a default of 0.5.
    OneParameterProcessor()
    {
        addParameter (param = new juce::AudioParameterFloat (juce::ParameterID { "room", 1 }, "Room", 0.0f, 1.0f, 0.5f));
    }
    juce::AudioParameterFloat* param;
};
} // namespace

TEST (Knob, WheelBurstMakesOneUndoStep)
{
    OneParameterProcessor processor;
    // The history records checkpoints of this processor's parameter.
    bnrl::UndoHistory history (processor, 128);
    bnrlkit::RoomKnob knob (kitFonts(), Finish::pearl, KnobSize::medium, "Room", accent, { 100, 100 }, 56);
    // The attachment writes knob moves into the parameter, which is what the history sees.
    juce::SliderParameterAttachment attachment (*processor.param, knob);
    // With undoHistory set, the knob marks the start of each wheel burst in the history.
    knob.undoHistory = &history;

    auto when = juce::Time::getCurrentTime();
    // Sends one upward wheel event of 0.25 at the knob centre.
    const auto wheel = [&]
    {
        when = when + juce::RelativeTime::milliseconds (20); // the slider ignores repeated event times
        juce::MouseWheelDetails details { 0.0f, 0.25f, false, false, false };
        knob.mouseWheelMove (kittest::mouse (knob, knob.centre, {}, knob.centre, false, when), details);
    };

    wheel(); // the first one ever starts a burst
    EXPECT_EQ (history.getStacks().undo.size(), 1u);
    // The first event already moves the value above the 0.5 default.
    const auto afterFirst = processor.param->get();
    EXPECT_GT (afterFirst, 0.5f);
    wheel();
    wheel();
    EXPECT_GT (processor.param->get(), afterFirst);
    EXPECT_EQ (history.getStacks().undo.size(), 1u) << "steps inside a burst add no checkpoint";
    // The history must not be left suspended between the events of a burst.
    EXPECT_FALSE (history.isSuspended());

    // Setting lastWheel more than burstGapMs back on the high-resolution millisecond counter makes
    // the next event look like the first after a pause, without waiting in real time.
    knob.lastWheel = juce::Time::getMillisecondCounterHiRes() - bnrlkit::RoomKnob::burstGapMs - 1.0;
    wheel();
    EXPECT_EQ (history.getStacks().undo.size(), 2u) << "a pause starts a new undo step";

    history.undo();
    // One undo returns to the value after three wheel steps. If each step adds the same amount,
    // that is afterFirst + 2 (afterFirst - 0.5); the 0.02 slack allows for uneven steps.
    EXPECT_NEAR (processor.param->get(), afterFirst + (afterFirst - 0.5f) * 2.0f, 0.02f);
    history.undo();
    // The second undo reaches the state before the first burst: the 0.5 default.
    EXPECT_FLOAT_EQ (processor.param->get(), 0.5f);
}
