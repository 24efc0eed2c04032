/*
 * Tests the step from parsed options to a configured processor. RenderParameterText checks a
 * parameter option's text and converts it the way a host's text entry would. RenderSetup finds
 * parameters and factory presets by name, and apply loads a preset or preset file first and then
 * sets the parameter texts over it. A refused value, preset or preset file leaves the processor
 * unchanged and yields a sentence.
 */
#include "plugin/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"
#include "tools/aurolen-render/RenderParameterText.h"
#include "tools/aurolen-render/RenderSetup.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Reads the parameter in its own units, such as degrees or decibels, rather than its normalised 0
// to 1 value.
float realValue (BNRLProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

RenderOptions optionsFrom (std::initializer_list<const char*> args)
{
    // Puts the two file names parse needs in front. A parse failure is reported through
    // EXPECT_TRUE, but the options are still returned.
    juce::StringArray a { "in.wav", "out.wav" };
    for (auto* w : args)
        a.add (utf8 (w));
    RenderOptions o;
    juce::String error;
    EXPECT_TRUE (o.parse (a, error)) << error;
    return o;
}
} // namespace

TEST (RenderParameterText, AcceptsTheHostTextsAndSetsWhatTheHostWould)
{
    BNRLProcessor processor;
    struct Case { const char* id; const char* text; float expected; };
    // Texts may use any case, with or without a degree sign or unit, and words such as BEHIND or
    // OVERHEAD stand for fixed angles. A leading minus is kept even with RIGHT, so -30 RIGHT gives
    // -30. Orbit values are choice indices: Off, 1/4 bar, 1/2 bar, 1 bar, 2 bars, 4 bars and 8
    // bars count 0 to 6, so 1 bar gives 3. Room 40 means 40 % and becomes 0.4.
    const Case cases[] = {
        { "direction", "90\xc2\xb0 RIGHT", 90.0f }, { "direction", "30 left", -30.0f },
        { "direction", "-45", -45.0f },            { "direction", "BEHIND", 180.0f },
        { "direction", "front", 0.0f },            { "direction", "-30 RIGHT", -30.0f },
        { "height", "OVERHEAD", 90.0f },           { "height", "20\xc2\xb0 DOWN", -20.0f },
        { "height", "level", 0.0f },               { "height", "30 up", 30.0f },
        { "orbit", "1 bar", 3.0f },                { "orbit", "1/4 BAR", 1.0f },
        { "orbit", "off", 0.0f },                  { "orbit", "8 bars", 6.0f },
        { "sync", "off", 0.0f },                   { "sync", "ON", 1.0f },
        { "bypass", "on", 1.0f },                  { "bypass", "0", 0.0f },
        { "room", "40", 0.4f },                    { "room", "40 %", 0.4f },
        { "focus", "0%", 0.0f },                   { "mix", "100", 1.0f },
        { "input", "+3.5 dB", 3.5f },              { "output", "-24", -24.0f },
        { "output", "6 db", 6.0f },
    };
    for (const auto& c : cases)
    {
        auto* parameter = RenderSetup::findParameter (processor, c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        const auto text = utf8 (c.text);
        EXPECT_TRUE (RenderParameterText::check (*parameter, text).isEmpty())
            << c.id << " " << c.text << ": " << RenderParameterText::check (*parameter, text);
        const float normalised = RenderParameterText::normalisedValue (*parameter, text);
        // The normalised result is mapped back through the parameter's range so each expectation
        // can be written in real units.
        EXPECT_NEAR (parameter->convertFrom0to1 (normalised), c.expected, 1.0e-4f) << c.id << " " << c.text;
    }
}

TEST (RenderParameterText, MatchesTheHostParserForTextsTheHostReadsExactly)
{
    BNRLProcessor processor;
    // For texts the host's own parser reads without loss, both paths must give the same normalised
    // value.
    for (auto [id, text] : { std::pair { "direction", "90\xc2\xb0 RIGHT" }, { "height", "OVERHEAD" }, { "orbit", "1 bar" },
                             { "room", "40 %" }, { "input", "+3.5 dB" }, { "sync", "on" } })
    {
        auto* parameter = RenderSetup::findParameter (processor, id);
        EXPECT_FLOAT_EQ (RenderParameterText::normalisedValue (*parameter, utf8 (text)),
                         parameter->getValueForText (utf8 (text)))
            << id << " " << text;
    }
}

TEST (RenderParameterText, RefusesTextsThatAreNoValueOrOutOfRange)
{
    BNRLProcessor processor;
    struct Case { const char* id; const char* text; const char* expected; };
    // Refusals name the option and its range, quote a text that is no value, or say a number lies
    // outside the range. Empty text and nan count as no value. Orbit lists every choice and
    // refuses a bare 3, although bypass accepts a bare 0.
    const Case cases[] = {
        { "room", "abc", "--room must be a value from 0 % to 100 %, not \"abc\"." },
        { "room", "", "not \"\"" },
        { "room", "140", "\"140\" is outside that range." },
        { "room", "-1", "outside that range" },
        { "room", "40 dB", "not \"40 dB\"" },
        { "direction", "200", "--direction must be an angle from -180\xc2\xb0 to 180\xc2\xb0" },
        { "direction", "90 NORTH", "not \"90 NORTH\"" },
        { "direction", "nan", "not \"nan\"" },
        { "height", "BEHIND", "outside that range" },
        { "height", "-41", "outside that range" },
        { "input", "loud", "--input must be a value from -24 dB to 24 dB" },
        { "output", "30 dB", "outside that range" },
        { "orbit", "3 bars", "--orbit must be one of \"Off\", \"1/4 bar\", \"1/2 bar\", \"1 bar\", \"2 bars\", \"4 bars\", \"8 bars\"" },
        { "orbit", "3", "--orbit must be one of" },
        { "sync", "maybe", "--sync must be on or off, not \"maybe\"." },
        { "bypass", "2", "--bypass must be on or off" },
    };
    for (const auto& c : cases)
    {
        auto* parameter = RenderSetup::findParameter (processor, c.id);
        const auto problem = RenderParameterText::check (*parameter, utf8 (c.text));
        EXPECT_TRUE (problem.contains (utf8 (c.expected))) << c.id << " " << c.text << " -> " << problem;
    }
}

TEST (RenderSetup, FindsFactoryPresetsByNameWithOrWithoutCategory)
{
    // Matching ignores case and surrounding spaces and accepts an optional category before a
    // slash. A category alone, part of a name, or a name under the wrong category gives -1.
    const std::pair<const char*, int> cases[] = {
        { "Init", 0 },           { "init", 0 },         { "Left Ear", 10 }, { "place / left ear", 10 },
        { " PLACE / LEFT EAR ", 10 }, { "fast spin", 2 }, { "Plain Auto Pan", 14 },
        { "Place", -1 },         { "Left", -1 },        { "Orbit / Left Ear", -1 },
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ (RenderSetup::findPreset (name), index) << name;
    // Every factory preset's own name must find its own index, so no earlier preset answers to the
    // same name.
    for (int i = 0; i < (int) BNRLPresets::all().size(); ++i)
        EXPECT_EQ (RenderSetup::findPreset (BNRLPresets::all()[(size_t) i].name), i);
}

TEST (RenderSetup, AppliesThePresetThenTheParametersOnTop)
{
    BNRLProcessor processor;
    // Left Ear is factory program 10. Its direction of -90 and focus of 1 survive, while the
    // options replace room and orbit.
    const auto options = optionsFrom ({ "--preset", "left ear", "--room", "40", "--orbit", "1 bar" });
    ASSERT_TRUE (RenderSetup::apply (processor, options).isEmpty());
    EXPECT_EQ (processor.getCurrentProgram(), 10);
    EXPECT_FLOAT_EQ (realValue (processor, "direction"), -90.0f);
    EXPECT_NEAR (realValue (processor, "room"), 0.4f, 1.0e-6f);
    EXPECT_FLOAT_EQ (realValue (processor, "orbit"), 3.0f);
    EXPECT_FLOAT_EQ (realValue (processor, "focus"), 1.0f);
}

TEST (RenderSetup, ABadValueOrUnknownPresetChangesNothing)
{
    // There are two ways to fail here: a known preset with an out-of-range room, and an unknown
    // preset with a good room. Either way nothing is applied, not even the preset.
    for (auto args : { optionsFrom ({ "--preset", "Right Ear", "--room", "400" }),
                       optionsFrom ({ "--preset", "Nowhere", "--room", "40" }) })
    {
        BNRLProcessor processor;
        EXPECT_FALSE (RenderSetup::apply (processor, args).isEmpty());
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_FLOAT_EQ (realValue (processor, "direction"), 0.0f);
        // 0.25 is room's default; program 0 and direction 0 are the fresh processor's state, all
        // untouched.
        EXPECT_FLOAT_EQ (realValue (processor, "room"), 0.25f);
    }
    BNRLProcessor processor;
    // checkOptions reports the unknown preset as one sentence that points to --help for the list.
    EXPECT_EQ (RenderSetup::checkOptions (processor, optionsFrom ({ "--preset", "Nowhere" })),
               "There is no factory preset called \"Nowhere\"; run aurolen-render --help for the list.");
}

TEST (RenderSetup, APresetFileThatFailsItsCheckGivesTheFileSentence)
{
    const auto folder = juce::File::createTempFile ("render-setup");
    ASSERT_TRUE (folder.createDirectory());
    const auto missing = folder.getChildFile ("Nothing.aurolenpreset");
    const auto empty = folder.getChildFile ("Empty.aurolenpreset");
    empty.create();
    const auto wrongName = folder.getChildFile ("Lead.txt");
    wrongName.replaceWithText ("<Aurolen/>");

    // A missing file, an empty one and one with the wrong extension all fail the preset-file
    // check. apply must return that check's message word for word and leave room at its default.
    for (const auto& file : { missing, empty, wrongName })
    {
        BNRLProcessor processor;
        juce::StringArray args { "in.wav", "out.wav", "--preset-file", file.getFullPathName(), "--room", "40" };
        RenderOptions options;
        juce::String error;
        ASSERT_TRUE (options.parse (args, error));
        const auto problem = RenderSetup::apply (processor, options);
        EXPECT_EQ (problem, BNRLPresetFile::check (file).message);
        EXPECT_FALSE (problem.isEmpty());
        EXPECT_FLOAT_EQ (realValue (processor, "room"), 0.25f);
    }
    folder.deleteRecursively();
}

TEST (RenderSetup, APresetFileLoadsLikeThePlugInThenParametersApply)
{
    const auto folder = juce::File::createTempFile ("render-setup");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Wide.aurolenpreset");
    {
        // The source processor is gone before loading, so only the saved file carries program 9's
        // values into the new processor.
        BNRLProcessor source;
        source.setCurrentProgram (9); // Side Stage: direction 70, room 0.4
        ASSERT_TRUE (source.saveUserPreset (file).ok);
    }
    BNRLProcessor processor;
    juce::StringArray args { "in.wav", "out.wav", "--preset-file", file.getFullPathName(), "--mix", "50" };
    RenderOptions options;
    juce::String error;
    ASSERT_TRUE (options.parse (args, error));
    // The file's values load first and --mix 50 is set on top. The user preset name comes from the
    // file name without its extension.
    EXPECT_TRUE (RenderSetup::apply (processor, options).isEmpty());
    EXPECT_FLOAT_EQ (realValue (processor, "direction"), 70.0f);
    EXPECT_NEAR (realValue (processor, "room"), 0.4f, 1.0e-6f);
    EXPECT_NEAR (realValue (processor, "mix"), 0.5f, 1.0e-6f);
    EXPECT_EQ (processor.userPresetName, "Wide");
    folder.deleteRecursively();
}
