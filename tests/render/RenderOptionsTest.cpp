/*
 * Checks RenderOptions::parse on the render tool's command line. Two positional file names mix
 * freely with options, transport settings land in typed fields, and parameter options are kept as
 * raw text pairs in the order given. Further tests cover number reading that does not depend on
 * the locale, the defaults, the -- terminator, and --help without files. The last test checks the
 * rule that every refusal is a single sentence ending in a period.
 */
#include "plugin/Parameters.h"
#include "support/ScopedLocale.h"
#include "tools/aurolen-render/RenderOptions.h"

#include <gtest/gtest.h>

namespace
{
// Builds each word from UTF-8, so a degree sign in a literal becomes one juce character rather
// than two separate bytes.
juce::StringArray words (std::initializer_list<const char*> list)
{
    juce::StringArray a;
    for (auto* w : list)
        a.add (juce::String (juce::CharPointer_UTF8 (w)));
    return a;
}
} // namespace

TEST (RenderOptions, ReadsFilesTransportAndParametersInOrder)
{
    RenderOptions o;
    juce::String error;
    // The files stand first and fifth with options on either side. --orbit=1 bar shows the equals
    // form, and --direction appears twice.
    ASSERT_TRUE (o.parse (words ({ "in.wav", "--direction", "90\xc2\xb0 RIGHT", "--orbit=1 bar", "out.wav", "--bpm", "100",
                                   "--time-signature", "6/8", "--playing", "--start-ppq", "-2.5", "--block-size", "33",
                                   "--float", "--room", "40", "--direction", "-30" }),
                          error))
        << error;
    EXPECT_EQ (o.input, "in.wav");
    EXPECT_EQ (o.output, "out.wav");
    EXPECT_DOUBLE_EQ (o.bpm, 100.0);
    EXPECT_EQ (o.numerator, 6);
    EXPECT_EQ (o.denominator, 8);
    EXPECT_TRUE (o.playing);
    EXPECT_DOUBLE_EQ (o.startPpq, -2.5);
    EXPECT_EQ (o.blockSize, 33);
    EXPECT_TRUE (o.floatOutput);
    // There are four texts: direction, orbit, room and the second direction. Transport options
    // such as --bpm never land here, and a repeated parameter adds a second pair instead of
    // replacing the first.
    ASSERT_EQ (o.parameterTexts.size(), 4u);
    // The text is stored as written, degree sign and capitals included; turning it into a value
    // happens later.
    EXPECT_EQ (o.parameterTexts[0].second, juce::String (juce::CharPointer_UTF8 ("90\xc2\xb0 RIGHT")));
    EXPECT_EQ (o.parameterTexts[1], std::make_pair (juce::String ("orbit"), juce::String ("1 bar")));
    EXPECT_EQ (o.parameterTexts[3], std::make_pair (juce::String ("direction"), juce::String ("-30")));
}

TEST (RenderOptions, NumbersReadTheSameUnderAGermanLocale)
{
    // German writes a comma as the decimal separator, so this checks that the dot forms 120.5 and
    // -2.5 still read as those numbers while that locale is active.
    const ScopedLocale german ("de_DE.UTF-8");
    ASSERT_TRUE (german.ok) << "the de_DE.UTF-8 locale is missing; scripts/setup.sh generates it";
    RenderOptions o;
    juce::String error;
    ASSERT_TRUE (o.parse (words ({ "a.wav", "b.wav", "--bpm", "120.5", "--start-ppq", "-2.5" }), error)) << error;
    EXPECT_DOUBLE_EQ (o.bpm, 120.5);
    EXPECT_DOUBLE_EQ (o.startPpq, -2.5);
}

TEST (RenderOptions, DefaultsAreAStoppedHostAt120InFourFour)
{
    RenderOptions o;
    juce::String error;
    // Only the two files are given, so every other field must hold its default: 120 bpm, 4/4,
    // stopped at quarter 0, 512-sample blocks, no float output, no parameters.
    ASSERT_TRUE (o.parse (words ({ "a.flac", "b.wav" }), error));
    EXPECT_DOUBLE_EQ (o.bpm, 120.0);
    EXPECT_EQ (o.numerator, 4);
    EXPECT_EQ (o.denominator, 4);
    EXPECT_FALSE (o.playing);
    EXPECT_DOUBLE_EQ (o.startPpq, 0.0);
    EXPECT_EQ (o.blockSize, 512);
    EXPECT_FALSE (o.floatOutput);
    EXPECT_TRUE (o.parameterTexts.empty());
}

TEST (RenderOptions, DoubleDashEndsOptionsSoFileNamesMayStartWithDashes)
{
    RenderOptions o;
    juce::String error;
    // After --, both words are taken as files even though they start with dashes, while --preset
    // before it still counts as an option with its value.
    ASSERT_TRUE (o.parse (words ({ "--preset", "init", "--", "--in.wav", "--out.wav" }), error)) << error;
    EXPECT_EQ (o.input, "--in.wav");
    EXPECT_EQ (o.output, "--out.wav");
    EXPECT_EQ (o.presetName, "init");
}

TEST (RenderOptions, HelpNeedsNoFiles)
{
    RenderOptions o;
    juce::String error;
    // --help alone succeeds, so the missing-files refusal does not apply when help is asked for.
    ASSERT_TRUE (o.parse (words ({ "--help" }), error));
    EXPECT_TRUE (o.help);
    EXPECT_TRUE (RenderOptions::usage().contains ("--time-signature"));
    // Degree signs come out as one character each, not as two Latin-1 ones.
    EXPECT_TRUE (RenderOptions::usage().contains (BNRLParams::degreeSign() + " RIGHT"));
    EXPECT_TRUE (RenderOptions::usage().contains (BNRLParams::degreeSign() + " UP"));
    // The search runs over the std::string bytes of the usage text, so it sees the encoded form
    // directly.
    EXPECT_EQ (RenderOptions::usage().toStdString().find ("\xc3\x82"), std::string::npos);
}

TEST (RenderOptions, RefusesBadCommandLinesWithOneSentence)
{
    // Each case holds an argument list and a fragment the error must contain. A fragment is enough
    // where an earlier case already checks the rest of that sentence.
    struct Case { std::initializer_list<const char*> args; const char* expected; };
    // The cases show that an extra positional file is named and option names are case-sensitive.
    // --bpm takes 1 to 999 and refuses nan or trailing letters. 7/5 is refused although both
    // numbers are positive. --block-size wants a whole number from 1 to 65536, a flag refuses
    // =value, a blank preset name is refused, and --preset excludes --preset-file.
    const Case cases[] = {
        { { "in.wav" }, "Give an input file and an output file" },
        { {}, "Give an input file and an output file" },
        { { "a.wav", "b.wav", "c.wav" }, "\"c.wav\" was given as well" },
        { { "a.wav", "b.wav", "--speed", "2" }, "Unknown option \"--speed\"" },
        { { "a.wav", "b.wav", "--Direction", "2" }, "Unknown option \"--Direction\"" },
        { { "a.wav", "b.wav", "--bpm" }, "The option --bpm needs a value." },
        { { "a.wav", "b.wav", "--room" }, "The option --room needs a value." },
        { { "a.wav", "b.wav", "--bpm", "fast" }, "--bpm must be a tempo from 1 to 999, not \"fast\"." },
        { { "a.wav", "b.wav", "--bpm", "0" }, "--bpm must be a tempo" },
        { { "a.wav", "b.wav", "--bpm", "1000" }, "--bpm must be a tempo" },
        { { "a.wav", "b.wav", "--bpm", "nan" }, "--bpm must be a tempo" },
        { { "a.wav", "b.wav", "--bpm", "120x" }, "--bpm must be a tempo" },
        { { "a.wav", "b.wav", "--time-signature", "6:8" }, "--time-signature must look like 6/8" },
        { { "a.wav", "b.wav", "--time-signature", "0/4" }, "--time-signature must look like 6/8" },
        { { "a.wav", "b.wav", "--time-signature", "7/5" }, "--time-signature must look like 6/8" },
        { { "a.wav", "b.wav", "--time-signature", "3/" }, "--time-signature must look like 6/8" },
        { { "a.wav", "b.wav", "--start-ppq", "bar 2" }, "--start-ppq must be a position in quarter notes" },
        { { "a.wav", "b.wav", "--block-size", "0" }, "--block-size must be a whole number of samples from 1 to 65536" },
        { { "a.wav", "b.wav", "--block-size", "100000" }, "--block-size must be a whole number" },
        { { "a.wav", "b.wav", "--block-size", "12.5" }, "--block-size must be a whole number" },
        { { "a.wav", "b.wav", "--playing=yes" }, "The option --playing takes no value." },
        { { "a.wav", "b.wav", "--preset", " " }, "The option --preset needs a preset name." },
        { { "a.wav", "b.wav", "--preset", "Init", "--preset-file", "x.aurolenpreset" }, "not both" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (auto* a : c.args)
            args.add (a);
        // A fresh RenderOptions per case keeps fields set by one case out of the next.
        RenderOptions o;
        juce::String error;
        EXPECT_FALSE (o.parse (args, error)) << args.joinIntoString (" ");
        EXPECT_TRUE (error.contains (c.expected)) << args.joinIntoString (" ") << " -> " << error;
        // Whatever the cause, the refusal must be one line that ends with a period.
        EXPECT_FALSE (error.containsChar ('\n'));
        EXPECT_TRUE (error.endsWithChar ('.')) << error;
    }
}
