/*
 * Unit tests of the processor's public behaviour: identity, bus layouts, the program list, mapping
 * the host play head into settings, reading live parameter values, saving and restoring state,
 * user presets and channel handling. The helpers build bus layouts, set and read parameters in
 * real units, and wrap text in the framework's binary state envelope. They do this either through
 * its XML writer or by hand, so bytes its parser would refuse can still be delivered. Most tests
 * build their own processor.
 */
#include "plugin/PluginProcessor.h"
#include "presets/Presets.h"
#include "support/ProcessorChecks.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layout (Set in, Set out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

// Converts the real value through the parameter's range to the normalised 0 to 1 form before
// setting it, so tests can give values in degrees, decibels or choice indices.
void setReal (BNRLProcessor& p, const char* id, float realValue)
{
    auto* r = p.parameters.getParameter (id);
    r->setValueNotifyingHost (r->convertTo0to1 (realValue));
}

// Returns the value in real units from the parameter's raw atomic, so results compare directly
// with what setReal was given.
float real (BNRLProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

juce::MemoryBlock envelope (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // If the text does not parse, the block stays empty, so a malformed fixture arrives as an
    // empty state.
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// The framework's envelope around any bytes: magic number, text length, text.
juce::MemoryBlock rawEnvelope (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}

juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64 (out, text);
    return out.getMemoryBlock();
}
} // namespace

TEST (Processor, Identity)
{
    BNRLProcessor p;
    EXPECT_EQ (p.getName(), "Gyrelle Aurolen");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.25);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    // The host-facing bypass control is the same object as the bypass parameter in the tree, not a
    // separate one.
    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass"));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Processor, BusLayouts)
{
    BNRLProcessor p;
    struct Case { Set in, out; bool ok; };
    // Only a mono or stereo input feeding a stereo output is accepted. A disabled bus on either
    // side, more input channels or any output other than stereo is refused.
    const Case cases[] = {
        { Set::mono(), Set::stereo(), true },           { Set::stereo(), Set::stereo(), true },
        { Set::create5point1(), Set::stereo(), false }, { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::create5point1(), false },   { Set::disabled(), Set::stereo(), false },
        { Set::createLCR(), Set::stereo(), false },     { Set::stereo(), Set::disabled(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, ProgramListBounds)
{
    BNRLProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 15);
    EXPECT_EQ (p.getProgramName (0), "Init");
    EXPECT_EQ (p.getProgramName (14), "Speakers / Plain Auto Pan");
    EXPECT_EQ (p.getProgramName (15), "");
    EXPECT_EQ (p.getProgramName (-1), "");

    p.setCurrentProgram (7);
    EXPECT_EQ (p.getCurrentProgram(), 7);
    EXPECT_FLOAT_EQ (real (p, "direction"), 180.0f);
    // Out-of-range indices are ignored: the current program and the values it loaded stay as they
    // were.
    for (int bad : { 15, -1, 1000 })
    {
        p.setCurrentProgram (bad);
        EXPECT_EQ (p.getCurrentProgram(), 7);
        EXPECT_FLOAT_EQ (real (p, "direction"), 180.0f);
    }
    // Renaming is ignored, so program 7 keeps its built-in name.
    p.changeProgramName (7, "renamed");
    EXPECT_EQ (p.getProgramName (7), "Place / Whisper Behind");
}

TEST (Processor, PlayHeadMapping)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    // Builds a position with only the fields the lambda sets, or no position when present is
    // false. It returns the settings applyPlayHead derived from it.
    auto settingsFor = [] (std::function<void (Info&)> fill, bool present = true)
    {
        GyrelleSettings s;
        juce::Optional<Info> position;
        if (present)
        {
            Info info;
            fill (info);
            position = info;
        }
        BNRLProcessor::applyPlayHead (position, s);
        return s;
    };

    // Quarter notes per bar are the numerator times 4 over the denominator: 6/8 gives 6 × 4 / 8 =
    // 3 and 7/4 gives 7. A zero numerator falls back to 4.
    auto s = settingsFor ([] (Info& i) { i.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 }); });
    EXPECT_DOUBLE_EQ (s.quarterNotesPerBar, 3.0);
    s = settingsFor ([] (Info& i) { i.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 4 }); });
    EXPECT_DOUBLE_EQ (s.quarterNotesPerBar, 7.0);
    s = settingsFor ([] (Info& i) { i.setTimeSignature (juce::AudioPlayHead::TimeSignature { 0, 4 }); });
    EXPECT_DOUBLE_EQ (s.quarterNotesPerBar, 4.0);
    // Playing alone is not enough: without a position and tempo the settings report not playing,
    // with a tempo of 0.
    s = settingsFor ([] (Info& i) { i.setIsPlaying (true); });
    EXPECT_DOUBLE_EQ (s.bpm, 0.0);
    EXPECT_FALSE (s.playing);
    s = settingsFor ([] (Info& i) { i.setIsPlaying (true); i.setPpqPosition (12.5); i.setBpm (90.0); });
    EXPECT_TRUE (s.playing);
    EXPECT_DOUBLE_EQ (s.ppq, 12.5);
    EXPECT_DOUBLE_EQ (s.bpm, 90.0);
    // With no position at all the defaults hold: stopped, with four quarter notes per bar.
    s = settingsFor ([] (Info&) {}, false);
    EXPECT_FALSE (s.playing);
    EXPECT_DOUBLE_EQ (s.quarterNotesPerBar, 4.0);
}

TEST (Processor, ReadSettingsTakesTheLiveValues)
{
    BNRLProcessor p;
    setReal (p, "direction", -45.0f);
    setReal (p, "height", 30.0f);
    setReal (p, "orbit", 2.0f);
    setReal (p, "sync", 0.0f);
    setReal (p, "room", 0.6f);
    setReal (p, "focus", 0.3f);
    setReal (p, "mix", 0.8f);
    setReal (p, "input", -6.0f);
    setReal (p, "output", 4.0f);
    setReal (p, "bypass", 1.0f);
    // Orbit comes back as its integer choice index, and sync and bypass come back as booleans.
    // With no play head the transport fields keep their defaults.
    const auto s = p.readSettings();
    EXPECT_NEAR (s.direction, -45.0f, 1e-3);
    EXPECT_NEAR (s.height, 30.0f, 1e-3);
    EXPECT_EQ (s.orbit, 2);
    EXPECT_FALSE (s.sync);
    EXPECT_NEAR (s.room, 0.6f, 1e-5);
    EXPECT_NEAR (s.focus, 0.3f, 1e-5);
    EXPECT_NEAR (s.mix, 0.8f, 1e-5);
    EXPECT_NEAR (s.inputDb, -6.0f, 1e-4);
    EXPECT_NEAR (s.outputDb, 4.0f, 1e-4);
    EXPECT_TRUE (s.bypass);
    EXPECT_FALSE (s.playing);
    EXPECT_DOUBLE_EQ (s.quarterNotesPerBar, 4.0);
}

TEST (Processor, StateRoundTripAcrossInstances)
{
    BNRLProcessor a;
    a.setCurrentProgram (9);
    setReal (a, "height", 33.0f);
    setReal (a, "input", -7.5f);
    setReal (a, "sync", 0.0f);
    setReal (a, "bypass", 1.0f);
    juce::MemoryBlock state;
    a.getStateInformation (state);

    BNRLProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (b.getCurrentProgram(), 9);
    for (auto* id : BNRLParams::ids)
        EXPECT_FLOAT_EQ (real (b, id), real (a, id)) << id;
    // Also compares the normalised values of the first ten host parameters, in the order the host
    // sees them.
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (b.getParameters()[i]->getValue(), a.getParameters()[i]->getValue());

    // The block holds XML inside the framework's envelope. Its root carries the program as an
    // attribute, and parameter children are found by their id attribute, as direction is here.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Aurolen");
    EXPECT_EQ (xml->getIntAttribute ("program"), 9);
    EXPECT_NE (xml->getChildByAttribute ("id", "direction"), nullptr);
}

TEST (Processor, DamagedStatesAreIgnoredOrRepaired)
{
    juce::MemoryBlock good;
    {
        BNRLProcessor source;
        source.setCurrentProgram (11);
        source.getStateInformation (good);
    }
    // Each case starts from program 3 with direction 45. A refused state leaves both untouched; a
    // state that is read sets the program and then the values it holds.
    struct Case { const char* what; juce::MemoryBlock data; int program; float direction; };
    std::vector<Case> cases;
    cases.push_back ({ "not the envelope", juce::MemoryBlock ("hello world", 11), 3, 45.0f });
    cases.push_back ({ "another root", envelope ("<Other program=\"5\"><PARAM id=\"direction\" value=\"10\"/></Other>"), 3, 45.0f });
    // A program outside 0 to 14 becomes 0, while the parameter values in the state are still
    // applied, here direction 10.
    cases.push_back ({ "huge program", envelope ("<Aurolen program=\"99\"><PARAM id=\"direction\" value=\"10\"/></Aurolen>"), 0, 10.0f });
    // Parameters missing from a state that is read fall back to their defaults, so direction
    // becomes 0 rather than keeping 45.
    cases.push_back ({ "negative program", envelope ("<Aurolen program=\"-4\"/>"), 0, 0.0f });
    cases.push_back ({ "missing value", envelope ("<Aurolen program=\"2\"><PARAM id=\"direction\"/></Aurolen>"), 2, 0.0f });
    // A lower-case root is still read. The non-numeric program becomes 0 and the non-numeric value
    // gives 0.
    cases.push_back ({ "non-numeric value", envelope ("<aurolen program=\"x\"><PARAM id=\"direction\" value=\"left\"/></aurolen>"), 0, 0.0f });
    // Values beyond the range are clamped, so 1e9 degrees lands on the 180 maximum. With no
    // program attribute the program is 0.
    cases.push_back ({ "out of range value", envelope ("<Aurolen><PARAM id=\"direction\" value=\"1e9\"/><PARAM id=\"mix\" value=\"-5\"/></Aurolen>"), 0, 180.0f });
    cases.push_back ({ "empty", juce::MemoryBlock(), 3, 45.0f });
    // Invalid UTF-8, a NUL inside the text and the fuzz finding each cause the whole state to be
    // refused, so program 3 and direction 45 remain.
    cases.push_back ({ "invalid UTF-8", rawEnvelope ("<Aurolen program=\"5\"><PARAM id=\"direction\" value=\"10\" x=\"\xe8zzz\"/></Aurolen>"), 3, 45.0f });
    cases.push_back ({ "NUL in the text", rawEnvelope ("<Aurolen program=\"5\"><PARAM id=\"direction\" value=\"10\"/></Aurolen>\0<x"s), 3, 45.0f });
    cases.push_back ({ "fuzz finding", fromBase64 ("VkMyIZsAAAA8QXVyb2xlbiBwcm9ncmFtPSIzIj4wUEFSQd3pUj7eaZOiaWQgTUYiZGlypqampmVjdGk9IjIiIHZhbHVlPSIxIujo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6OhhcG9zO+jo6Ojo6OjoLz48L0F1cm9sZW4+AA=="), 3, 45.0f });
    // A length that includes one trailing NUL is read normally, as is valid non-ASCII text in an
    // attribute.
    cases.push_back ({ "length counting the final NUL", rawEnvelope ("<Aurolen program=\"5\"><PARAM id=\"direction\" value=\"10\"/></Aurolen>\0"s), 5, 10.0f });
    cases.push_back ({ "non-ASCII text is fine", rawEnvelope ("<Aurolen program=\"5\" note=\"\xc3\xa9\"><PARAM id=\"direction\" value=\"10\"/></Aurolen>"), 5, 10.0f });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BNRLProcessor p;
        p.setCurrentProgram (3);
        setReal (p, "direction", 45.0f);
        p.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (p.getCurrentProgram(), c.program);
        EXPECT_NEAR (real (p, "direction"), c.direction, 1e-3);
        expectProcessorSane (p);
    }

    // Cut off at every byte: never a crash, never a value out of range.
    BNRLProcessor p;
    // Feeds every prefix of a good state into the same processor, from zero bytes up to one short
    // of the full size. Whether a prefix parses or not, the processor must stay sane.
    for (size_t n = 0; n < good.getSize(); ++n)
    {
        p.setStateInformation (good.getData(), (int) n);
        expectProcessorSane (p);
    }
}

TEST (Processor, ResetAndUserPresetElements)
{
    BNRLProcessor p;
    p.setCurrentProgram (8);
    setReal (p, "bypass", 1.0f);
    auto xml = p.userPresetXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program"), 8);
    EXPECT_EQ (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);

    // Reset returns to program 0 and default values but leaves bypass set.
    p.resetToDefaults();
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (real (p, "height"), 0.0f);
    EXPECT_FLOAT_EQ (real (p, "bypass"), 1.0f);

    // Loading the saved element restores program 8 with its height of 90 and records the given
    // name.
    EXPECT_TRUE (p.loadUserPresetState (*xml, "Mine"));
    EXPECT_EQ (p.userPresetName, "Mine");
    EXPECT_EQ (p.getCurrentProgram(), 8);
    EXPECT_FLOAT_EQ (real (p, "height"), 90.0f);

    juce::XmlElement wrongRoot ("Something");
    // A wrong root is refused, and the stored name stays the one from the last successful load.
    EXPECT_FALSE (p.loadUserPresetState (wrongRoot, "Other"));
    EXPECT_EQ (p.userPresetName, "Mine");

    // An upper-case root is accepted. Program 77 is out of range, so it becomes 0, and height
    // takes its default while bypass still reads 1.
    juce::XmlElement bare ("AUROLEN");
    bare.setAttribute ("program", 77);
    EXPECT_TRUE (p.loadUserPresetState (bare, "Bare"));
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (real (p, "height"), 0.0f);
    EXPECT_FLOAT_EQ (real (p, "bypass"), 1.0f);
}

TEST (Processor, MonoInputReachesBothOutputs)
{
    BNRLProcessor p;
    ASSERT_TRUE (p.setBusesLayout (layout (Set::mono(), Set::stereo())));
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_GT (buffer.getMagnitude (1, 0, 64), 0.0f);
    p.releaseResources();
}

TEST (Processor, StaleDataInTheUnusedInputChannelNeverSounds)
{
    // Silence on the mono input and stale data in the buffer's second channel: the output must be
    // silent, also when the engine was last prepared for stereo (a host that changes the layout
    // without preparing again) or never prepared at all.
    struct Case { const char* what; bool preparedInStereo; };
    const Case cases[] = { { "prepared in stereo", true }, { "never prepared", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BNRLProcessor p;
        // Prepares while the layout is still the default stereo, then switches to mono without
        // preparing again.
        if (c.preparedInStereo)
            p.prepareToPlay (48000.0, 64);
        ASSERT_TRUE (p.setBusesLayout (layout (Set::mono(), Set::stereo())));
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            // Only the unused second channel holds data; the first channel, the real mono input,
            // is silent.
            buffer.setSample (1, 5, 0.9f);
            p.processBlock (buffer, midi);
            EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f) << "block " << block;
            EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f) << "block " << block;
        }
    }
}
