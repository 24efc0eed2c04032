/*
 * Tests the decimal reader that turns typed or stored text into numbers, and checks that parameter
 * text and saved state stay readable under a comma-decimal locale. `readNumber` reports how many
 * characters it consumed and whether the result was finite. `readInteger`, `wholeNumber` and
 * `leadingOr` build stricter or more forgiving rules on top of that. The last test sets a German
 * locale and then drives `BNRLProcessor` parameters and state through text.
 */
#include "presets/DecimalText.h"
#include "plugin/PluginProcessor.h"

#include "support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (DecimalText, ReadsTheLeadingNumber)
{
    // `length` counts every consumed character, leading spaces included: "  25%" gives 4. A
    // dangling exponent is not consumed: "1e" and "1e+" give 1. "1e999" consumes 5 but reports
    // value 0 and `finite` false, while the underflow "1e-999" stays finite at 0. Words like "inf"
    // are consumed but not finite.
    struct Case { const char* text; double value; int length; bool finite; };
    const Case cases[] = {
        { "-3.5 dB", -3.5, 4, true },      { "+3.5 dB", 3.5, 4, true },      { "12.5 %", 12.5, 4, true },
        { "  25%", 25.0, 4, true },        { ".5", 0.5, 2, true },           { "5.", 5.0, 2, true },
        { "1e3x", 1000.0, 3, true },       { "2E-2", 0.02, 4, true },        { "1e", 1.0, 1, true },
        { "1e+", 1.0, 1, true },           { "3,5", 3.0, 1, true },          { "-", 0.0, 0, true },
        { ".", 0.0, 0, true },             { "", 0.0, 0, true },             { "dB 3", 0.0, 0, true },
        { "0x10", 0.0, 1, true },          { "1e999", 0.0, 5, false },       { "-1e999", 0.0, 6, false },
        { "1e-999", 0.0, 6, true },        { "inf", 0.0, 3, false },         { "-Infinity", 0.0, 9, false },
        { "NaN", 0.0, 3, false },          { "--3", 0.0, 0, true },          { "0e99999999999", 0.0, 13, true },
    };
    for (const auto& c : cases)
    {
        const auto r = DecimalText::readNumber (c.text);
        EXPECT_DOUBLE_EQ (r.value, c.value) << c.text;
        EXPECT_EQ (r.length, c.length) << c.text;
        EXPECT_EQ (r.finite, c.finite) << c.text;
    }
}

TEST (DecimalText, ReadsIntegersAndWholeNumbers)
{
    struct IntegerCase { const char* text; double value; bool finite; };
    // `readInteger` stops at the point, so "3.9" gives 3. Text with no digits, "nan" included,
    // gives 0 and stays finite. Only values past 2147483647 are flagged as not finite.
    const IntegerCase integers[] = {
        { "12", 12, true },   { " -4x", -4, true },   { "+7", 7, true },     { "3.9", 3, true },
        { "abc", 0, true },   { "nan", 0, true },     { "2147483647", 2147483647, true },
        { "2147483648", 0, false },                   { "99999999999999999999", 0, false },
    };
    for (const auto& c : integers)
    {
        const auto r = DecimalText::readInteger (c.text);
        EXPECT_DOUBLE_EQ (r.value, c.value) << c.text;
        EXPECT_EQ (r.finite, c.finite) << c.text;
    }

    // `wholeNumber` trims outer spaces but needs the whole remaining text to be one finite number.
    // Any leftover character, inner space, comma or lone sign gives `nullopt`.
    EXPECT_EQ (DecimalText::wholeNumber (" 120.5 "), 120.5);
    EXPECT_EQ (DecimalText::wholeNumber ("-1e3"), -1000.0);
    for (const char* bad : { "", "120,5", "120.5x", "1e999", "nan", "1 2", "+" })
        EXPECT_EQ (DecimalText::wholeNumber (bad), std::nullopt) << bad;

    // The fallback is used both when no number leads the text and when the leading number is not
    // finite.
    EXPECT_EQ (DecimalText::leadingOr ("x", 7.0), 7.0);
    EXPECT_EQ (DecimalText::leadingOr ("inf", 7.0), 7.0);
    EXPECT_EQ (DecimalText::leadingOr ("-2.25 dB", 7.0), -2.25);
}

TEST (DecimalText, TypedTextsIgnoreAGermanLocale)
{
    const ScopedLocale german ("de_DE.UTF-8");
    ASSERT_TRUE (german.ok) << "the de_DE.UTF-8 locale is missing; scripts/setup.sh generates it";
    // Under this locale `strtod` stops at the point and returns 3.0, which proves the locale is
    // active for the checks below.
    ASSERT_EQ (std::strtod ("3.5", nullptr), 3.0) << "the locale did not take effect";

    BNRLProcessor p;
    auto& output = *p.parameters.getParameter ("output");
    auto& room = *p.parameters.getParameter ("room");
    auto& direction = *p.parameters.getParameter ("direction");

    output.setValueNotifyingHost (output.getValueForText ("-3.5 dB"));
    room.setValueNotifyingHost (room.getValueForText ("12.5 %"));
    // A "LEFT" suffix turns the typed 22.5 into -22.5. The percent text for room is divided by
    // 100, so 12.5 % becomes 0.125.
    direction.setValueNotifyingHost (direction.getValueForText ("22.5 LEFT"));
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("output")->load(), -3.5f);
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("room")->load(), 0.125f);
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("direction")->load(), -22.5f);

    // The texts written back read the same.
    EXPECT_EQ (output.getCurrentValueAsText(), "-3.5 dB");
    // Room is written back as a whole percent, so 12.5 % reads back as "12 %".
    EXPECT_EQ (room.getCurrentValueAsText(), "12 %");
    EXPECT_EQ (output.getValueForText (output.getCurrentValueAsText()), output.getValue());

    // Stored values travel through the state with a point, whatever the locale.
    juce::MemoryBlock state;
    // Saving and restoring under this locale must give back the same raw values, so the stored
    // number text cannot depend on the locale.
    p.getStateInformation (state);
    BNRLProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored.parameters.getRawParameterValue ("output")->load(), -3.5f);
    EXPECT_FLOAT_EQ (restored.parameters.getRawParameterValue ("room")->load(), 0.125f);

    EXPECT_EQ (DecimalText::wholeNumber ("120.5"), 120.5);
}
