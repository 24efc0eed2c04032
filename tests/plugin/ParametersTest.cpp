/*
 * Checks BNRLProcessor's parameters against a table of ids, names, ranges, defaults and labels,
 * and checks that the float ranges are linear and continuous. Also covers how values render as
 * host text, how typed text parses back into a clamped normalised value, and the BNRLParams
 * display and rounding helpers. Host text is built from a normalised value through the parameter's
 * own range, so every case converts real values with convertTo0to1 first.
 */
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Uses the same bytes as the direction and height labels in the layout table, kept as UTF-8 so the
// comparison does not depend on the source encoding.
const juce::String deg (juce::CharPointer_UTF8 ("\xc2\xb0"));

// Looks a parameter up by its id; every id used in these tests exists in the layout.
juce::RangedAudioParameter& param (BNRLProcessor& p, const char* id)
{
    return *p.parameters.getParameter (id);
}
} // namespace

TEST (Parameters, LayoutMatchesTheTable)
{
    BNRLProcessor p;
    struct Row { const char* id; const char* name; float min, max, def; const char* label; };
    // Rows follow the processor's parameter order, which must also be the index order of
    // BNRLParams::ids.
    const Row rows[] = {
        { "direction", "Direction", -180, 180, 0, "\xc2\xb0" }, { "height", "Height", -40, 90, 0, "\xc2\xb0" },
        { "orbit", "Orbit", 0, 6, 5, "" },                       { "sync", "Sync", 0, 1, 1, "" },
        { "room", "Room", 0, 1, 0.25f, "%" },                     { "focus", "Focus", 0, 1, 1, "%" },
        { "mix", "Mix", 0, 1, 1, "%" },                           { "input", "Input", -24, 24, 0, "dB" },
        { "output", "Output", -24, 24, 0, "dB" },                 { "bypass", "Bypass", 0, 1, 0, "" },
    };
    const auto& all = p.getParameters();
    ASSERT_EQ (all.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (r, nullptr);
        SCOPED_TRACE (rows[i].id);
        EXPECT_EQ (r->getParameterID(), rows[i].id);
        EXPECT_EQ (r->getName (64), rows[i].name);
        // Every parameter carries version hint 1.
        EXPECT_EQ (r->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (r->getNormalisableRange().start, rows[i].min);
        EXPECT_FLOAT_EQ (r->getNormalisableRange().end, rows[i].max);
        // The default is compared in real units: room's normalised default converts back to 0.25.
        EXPECT_FLOAT_EQ (r->convertFrom0to1 (r->getDefaultValue()), rows[i].def);
        // The label is decoded as UTF-8 so the multi-byte label compares equal.
        EXPECT_EQ (r->getLabel(), juce::String (juce::CharPointer_UTF8 (rows[i].label)));
        EXPECT_STREQ (BNRLParams::ids[i], rows[i].id);
    }
    // Orbit is a choice parameter whose seven entries, 0 to 6, are the voicing orbit names in
    // order.
    auto& orbit = dynamic_cast<juce::AudioParameterChoice&> (param (p, "orbit"));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (orbit.choices[i], bnrl::voicing::orbitNames[i]);
}

TEST (Parameters, FloatRangesAreLinearAndContinuous)
{
    BNRLProcessor p;
    for (auto* id : { "direction", "height", "room", "focus", "mix", "input", "output" })
    {
        const auto& range = param (p, id).getNormalisableRange();
        // An interval of 0 makes a range continuous, and a skew of 1 makes it linear.
        EXPECT_EQ (range.interval, 0.0f) << id;
        EXPECT_EQ (range.skew, 1.0f) << id;
        EXPECT_FALSE (range.symmetricSkew) << id;
    }
}

TEST (Parameters, HostTextsOfValues)
{
    BNRLProcessor p;
    struct Case { const char* id; float value; juce::String text; };
    // Integers round half to even: focus 0.125 gives 12.5, shown as "12 %", and height 12.5 shows
    // as 12. Direction 179.6 rounds to 180 and reads BEHIND, while -0.4 rounds to 0 and reads
    // FRONT.
    const Case cases[] = {
        { "room", 0.25f, "25 %" },          { "mix", 1.0f, "100 %" },          { "focus", 0.125f, "12 %" },
        { "input", 3.5f, "+3.5 dB" },       { "input", 0.0f, "0.0 dB" },       { "output", -12.0f, "-12.0 dB" },
        { "output", -6.46f, "-6.5 dB" },
        { "direction", 0.0f, "FRONT" },     { "direction", 45.0f, "45" + deg + " RIGHT" },
        { "direction", -90.0f, "90" + deg + " LEFT" }, { "direction", 179.6f, "BEHIND" },
        { "direction", -179.4f, "179" + deg + " LEFT" }, { "direction", -0.4f, "FRONT" },
        { "height", 89.5f, "OVERHEAD" },    { "height", -40.0f, "40" + deg + " DOWN" }, { "height", 12.5f, "12" + deg + " UP" },
    };
    for (const auto& c : cases)
    {
        auto& r = param (p, c.id);
        EXPECT_EQ (r.getText (r.convertTo0to1 (c.value), 100), c.text) << c.id << " " << c.value;
    }
}

TEST (Parameters, TypedTextsGiveValuesClampedIntoRange)
{
    BNRLProcessor p;
    struct Case { const char* id; const char* text; float value; };
    // Words are matched ignoring case and surrounding spaces, and a word's value is clamped:
    // BEHIND on height becomes 180, then 90. LEFT and DOWN negate an unsigned number, but an
    // explicit minus stays, so "-30 right" is -30. Empty, garbage, "nonsense" and "inf" give 0.
    const Case cases[] = {
        { "direction", "behind", 180 },     { "direction", "overhead", 90 },   { "height", "level", 0 },
        { "direction", "", 0 },             { "height", "", 0 },               { "height", "BEHIND", 90 },
        { "direction", "30\xc2\xb0 LEFT", -30 }, { "direction", "-30 LEFT", -30 }, { "direction", "45\xc2\xb0 RIGHT", 45 },
        { "direction", "-30 right", -30 },  { "height", "20 DOWN", -20 },      { "direction", "  front ", 0 },
        { "direction", "garbage", 0 },      { "direction", "900", 180 },       { "height", "-300", -40 },
        { "room", "25", 0.25f },            { "room", "25 %", 0.25f },         { "room", "25%", 0.25f },
        { "mix", "250", 1.0f },             { "focus", "-5", 0.0f },           { "mix", "nonsense", 0.0f },
        { "input", "+3.5 dB", 3.5f },       { "output", "-100", -24.0f },      { "input", "inf", 0.0f },
    };
    for (const auto& c : cases)
    {
        auto& r = param (p, c.id);
        const float normalised = r.getValueForText (juce::CharPointer_UTF8 (c.text));
        EXPECT_NEAR (r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)), c.value, 1e-4f) << c.id << " '" << c.text << "'";
        EXPECT_GE (normalised, 0.0f) << c.text;
        EXPECT_LE (normalised, 1.0f) << c.text;
    }
}

TEST (Parameters, DisplayTexts)
{
    struct Case { juce::String got, want; };
    // dbText writes "DB" in upper case while the host text writes "dB". A value that rounds to
    // zero shows no sign, as -0.04 gives "0.0". Orbit index 0 or below reads OFF, and 9 synced
    // reads "8 BARS".
    const Case cases[] = {
        { BNRLParams::percentText (0.25f), "25 %" },         { BNRLParams::dbText (3.5f), "+3.5 DB" },
        { BNRLParams::dbText (-0.04f), "0.0 DB" },           { BNRLParams::decibelHostText (-0.04f), "0.0 dB" },
        { BNRLParams::decibelHostText (0.05f), "+0.1 dB" },  { BNRLParams::decibelHostText (-0.05f), "-0.1 dB" },           { BNRLParams::dbText (-24.0f), "-24.0 DB" },
        { BNRLParams::directionText (180.0f), "BEHIND" },    { BNRLParams::heightText (90.0f), "OVERHEAD" },
        { BNRLParams::signedDegrees (30.0f), "+30" + deg },  { BNRLParams::signedDegrees (0.2f), "0" + deg },
        { BNRLParams::signedDegrees (-30.0f), "-30" + deg }, { BNRLParams::heightMeaning (-40.0f), "BELOW" },
        { BNRLParams::heightMeaning (89.5f), "OVERHEAD" },   { BNRLParams::heightMeaning (10.0f), "ABOVE" },
        { BNRLParams::heightMeaning (0.4f), "LEVEL" },
        { BNRLParams::orbitText (9, true), "8 BARS" },       { BNRLParams::orbitText (-1, false), "OFF" },
        { BNRLParams::orbitText (0, true), "OFF" },          { BNRLParams::orbitText (1, true), "1/4 BAR" },
        { BNRLParams::orbitText (5, true), "4 BARS" },
        { BNRLParams::focusMeaning (0.995f), "HEADPHONES" }, { BNRLParams::focusMeaning (0.994f), "BLEND" },
        { BNRLParams::focusMeaning (0.005f), "SPEAKERS" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.want);

    // Free-running orbit times double from 0.5 s for indices 1 to 6.
    const char* freeRunning[] = { "0.5 SEC", "1 SEC", "2 SEC", "4 SEC", "8 SEC", "16 SEC" };
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ (BNRLParams::orbitText (i, false), freeRunning[i - 1]);
}

TEST (Parameters, RoundingRules)
{
    // nearestInteger rounds ties to even: 12.5 gives 12, 89.5 gives 90, and -0.5 gives 0.
    EXPECT_EQ (BNRLParams::nearestInteger (12.5), 12);
    EXPECT_EQ (BNRLParams::nearestInteger (89.5), 90);
    EXPECT_EQ (BNRLParams::nearestInteger (-0.5), 0);
    // oneDecimal rounds halves away from zero, so 0.05 gives "0.1" and -0.05 gives "-0.1"; NaN is
    // shown as "0.0".
    EXPECT_EQ (BNRLParams::oneDecimal (0.05), "0.1");
    EXPECT_EQ (BNRLParams::oneDecimal (-0.05), "-0.1");
    EXPECT_EQ (BNRLParams::oneDecimal (-0.04), "0.0");
    EXPECT_EQ (BNRLParams::oneDecimal (3.0), "3.0");
    EXPECT_EQ (BNRLParams::oneDecimal (std::numeric_limits<double>::quiet_NaN()), "0.0");
}
