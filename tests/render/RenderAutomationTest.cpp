/*
 * Tests the automation path of the offline render tool: parsing --automate options into lanes of
 * timed points, checking them against a processor's parameters, and applying them during a render.
 * RenderOptions::parse turns arguments into lanes, and RenderSetup::checkOptions and
 * RenderAutomation::check refuse values a parameter cannot take. RenderAutomation::prepare binds
 * the lanes to a processor at a sample rate before applyAt and nextChange are used. The render
 * tests run at 1000 Hz, so a time in seconds times 1000 is its sample.
 */
#include "plugin/PluginProcessor.h"
#include "support/StubProcessor.h"
#include "tools/aurolen-render/OfflineRender.h"
#include "tools/aurolen-render/RenderAutomation.h"
#include "tools/aurolen-render/RenderSetup.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Prepends the two file arguments every command line needs, then adds the given words decoded as
// UTF-8.
bool parse (std::initializer_list<const char*> args, RenderOptions& o, juce::String& error)
{
    juce::StringArray a { "in.wav", "out.wav" };
    for (auto* w : args)
        a.add (utf8 (w));
    return o.parse (a, error);
}

// Writes the value of its one parameter into every output sample, so the output shows exactly
// when and how the automation reached it.
class LevelProcessor : public StubProcessor
{
public:
    LevelProcessor()
        : StubProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (level = new juce::AudioParameterFloat ({ "level", 1 }, "Level", -10.0f, 10.0f, 0.0f));
        addParameter (mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode", { "A", "B", "C" }, 0));
    }

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    using StubProcessor::processBlock;
    // Fills the whole block with the values held when processBlock is called. A change inside a
    // block can therefore only appear on its own sample if the renderer splits the block there.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, level->get());
            buffer.setSample (1, i, (float) mode->getIndex());
        }
    }

    juce::AudioParameterFloat* level;
    juce::AudioParameterChoice* mode;
};

juce::AudioBuffer<float> renderWith (juce::AudioProcessor& processor, const RenderAutomation& automation,
                                     int samples, int block)
{
    juce::AudioBuffer<float> silence (2, samples);
    silence.clear();
    juce::MemoryBlock in, out;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::MemoryOutputStream (in, false), 1000.0, 2, 32, {}, 0));
        w->writeFromAudioSampleBuffer (silence, 0, samples);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (in, false), true));
    {
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::MemoryOutputStream (out, false), 1000.0, 2, 32, {}, 0));
        // Passes the prepared automation as the last argument, leaving the transport and the
        // argument before it at their defaults.
        const auto result = OfflineRender::run (processor, *reader, *w, block, {}, {}, &automation);
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
    }
    std::unique_ptr<juce::AudioFormatReader> back (wav.createReaderFor (new juce::MemoryInputStream (out, false), true));
    juce::AudioBuffer<float> audio (2, (int) back->lengthInSamples);
    back->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

TEST (RenderAutomationOptions, ReadsOneLanePerParameterWithItsPointsInOrder)
{
    RenderOptions o;
    juce::String error;
    // The space after a comma is dropped, two points may share time 2, and a value's text is kept
    // as written, degree sign and all. The --automate=VALUE form works too.
    ASSERT_TRUE (parse ({ "--automate", "direction=0:0, 2:-90,2:90\xc2\xb0 RIGHT", "--automate=orbit=1.5:4 bars" }, o, error)) << error;
    ASSERT_EQ (o.automation.size(), 2u);
    EXPECT_EQ (o.automation[0].id, "direction");
    ASSERT_EQ (o.automation[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ (o.automation[0].points[1].seconds, 2.0);
    EXPECT_EQ (o.automation[0].points[1].text, "-90");
    EXPECT_EQ (o.automation[0].points[2].text, utf8 ("90\xc2\xb0 RIGHT"));
    EXPECT_EQ (o.automation[1].id, "orbit");
    EXPECT_DOUBLE_EQ (o.automation[1].points[0].seconds, 1.5);
    EXPECT_EQ (o.automation[1].points[0].text, "4 bars");
}

TEST (RenderAutomationOptions, RefusesBadAutomationWithOneSentence)
{
    struct Case { std::initializer_list<const char*> args; const char* expected; };
    // Each refusal is one sentence: no line break, a final period, and the listed fragment
    // somewhere in it.
    const Case cases[] = {
        { { "--automate" }, "The option --automate needs a value." },
        { { "--automate", "direction" }, "--automate needs ID=TIME:VALUE" },
        { { "--automate", "=0:0" }, "--automate needs ID=TIME:VALUE" },
        { { "--automate", "speed=0:1" }, "\"speed\", which is not a parameter ID" },
        { { "--automate", "direction=" }, "--automate direction has no points" },
        { { "--automate", "direction=0:0,2" }, "has the point \"2\", which is not TIME:VALUE" },
        { { "--automate", "direction=0:0,soon:90" }, "has the point \"soon:90\"" },
        { { "--automate", "direction=0:0,2:" }, "has the point \"2:\"" },
        { { "--automate", "direction=-1:0" }, "has the time \"-1\"; times are seconds from 0 on." },
        { { "--automate", "direction=2:0,1:90" }, "goes back in time from 2 s to 1 s" },
        { { "--automate", "room=0:0", "--automate", "room=1:50" }, "--automate room is given twice" },
    };
    for (const auto& c : cases)
    {
        RenderOptions o;
        juce::String error;
        EXPECT_FALSE (parse (c.args, o, error));
        EXPECT_TRUE (error.contains (c.expected)) << error;
        EXPECT_FALSE (error.containsChar ('\n'));
        EXPECT_TRUE (error.endsWithChar ('.')) << error;
    }
}

TEST (RenderAutomation, RefusesValuesTheParameterRefusesNamingThePoint)
{
    BNRLProcessor processor;
    struct Case { const char* lane; const char* expected; };
    // Value checks need the processor. Each message names the lane, the time of the point and what
    // the parameter accepts.
    const Case cases[] = {
        { "room=0:0,2:140", "--automate room: the value at 2 s must be a value from 0 % to 100 %; \"140\" is outside that range." },
        { "orbit=0:Off,1:3 bars", "--automate orbit: the value at 1 s must be one of \"Off\"" },
        { "direction=0.5:90 NORTH", "--automate direction: the value at 0.5 s must be an angle" },
    };
    for (const auto& c : cases)
    {
        RenderOptions o;
        juce::String error;
        ASSERT_TRUE (parse ({ "--automate", c.lane }, o, error)) << error;
        const auto problem = RenderSetup::checkOptions (processor, o);
        EXPECT_TRUE (problem.contains (utf8 (c.expected))) << problem;
    }
    RenderOptions good;
    juce::String error;
    // Named values such as FRONT, 30 LEFT, off and on pass the same check.
    ASSERT_TRUE (parse ({ "--automate", "direction=0:FRONT,2:30 LEFT", "--automate", "sync=0:off,1:on" }, good, error));
    EXPECT_TRUE (RenderSetup::checkOptions (processor, good).isEmpty());
}

TEST (RenderAutomation, GlidesContinuousParametersAndStepsChoicesOnTheirSample)
{
    BNRLProcessor processor;
    RenderOptions o;
    juce::String error;
    ASSERT_TRUE (parse ({ "--automate", "direction=1:0,3:90 LEFT", "--automate", "orbit=0:Off,2:4 bars" }, o, error));
    RenderAutomation automation;
    // At 1000 Hz the direction points fall on samples 1000 and 3000, and the orbit step on sample
    // 2000.
    automation.prepare (processor, o.automation, 1000.0);
    auto* direction = processor.parameters.getRawParameterValue ("direction");
    auto* orbit = processor.parameters.getRawParameterValue ("orbit");

    // Before the first point, the lane holds the first point's value.
    automation.applyAt (0);
    EXPECT_FLOAT_EQ (direction->load(), 0.0f);
    // Halfway through the glide from 0 to "90 LEFT", which reads as -90, direction is -45. Orbit's
    // "4 bars" reads as 5.0 from sample 2000 on; one sample earlier it is still Off, 0.
    automation.applyAt (2000);
    EXPECT_NEAR (direction->load(), -45.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (orbit->load(), 5.0f);
    automation.applyAt (1999);
    EXPECT_FLOAT_EQ (orbit->load(), 0.0f);
    automation.applyAt (5000);
    EXPECT_NEAR (direction->load(), -90.0f, 1.0e-3f);

    // Held before the first point, then updated every rampStep samples of a glide and at each point.
    EXPECT_EQ (automation.nextChange (0, 10000), 1000);
    // During the glide, changes fall on a grid of rampStep samples counted from 1000, so 1990
    // leads to 1992. From 1995 the orbit point at 2000 comes first. After the last point, the next
    // change is the end given, 10000.
    EXPECT_EQ (automation.nextChange (1000, 10000), 1000 + RenderAutomation::rampStep);
    EXPECT_EQ (automation.nextChange (1990, 10000), 1992);
    EXPECT_EQ (automation.nextChange (1995, 10000), 2000);
    EXPECT_EQ (automation.nextChange (3000, 10000), 10000);
}

TEST (RenderAutomation, EachChangeReachesTheProcessorOnItsOwnSampleWhateverTheBlockSize)
{
    for (int block : { 1, 7, 512 })
    {
        LevelProcessor processor;
        RenderOptions o;
        juce::String error;
        ASSERT_TRUE (parse ({}, o, error));
        // Level holds 0 until sample 100 and glides to 8 at sample 300; mode steps from A to C.
        o.automation = { { "level", { { 0.0, "0" }, { 0.1, "0" }, { 0.3, "8" } } },
                         { "mode", { { 0.0, "A" }, { 0.0505, "C" } } } };
        ASSERT_TRUE (RenderAutomation::check (processor, o.automation).isEmpty());
        RenderAutomation automation;
        automation.prepare (processor, o.automation, 1000.0);
        const auto out = renderWith (processor, automation, 400, block);

        // The choice steps exactly at sample 51 (0.0505 s rounds up), never before.
        EXPECT_EQ (out.getSample (1, 50), 0.0f) << block;
        EXPECT_EQ (out.getSample (1, 51), 2.0f) << block;
        // The glide from 0 at sample 100 to 8 at sample 300 follows its line, held for up to
        // rampStep samples at a time, and ends on its value.
        for (int i = 0; i < 400; ++i)
        {
            const float line = i <= 100 ? 0.0f : (i >= 300 ? 8.0f : 8.0f * (float) (i - 100) / 200.0f);
            // The tolerance is how far the line moves during one rampStep hold: a slope of 8 over
            // 200 samples, times rampStep.
            EXPECT_NEAR (out.getSample (0, i), line, 8.0f * RenderAutomation::rampStep / 200.0f + 1.0e-4f) << i;
            // Sample 100, sample 132 and every sample from 300 on must match the line within 1e-4.
            if (i == 100 || i == 132 || i >= 300)
                EXPECT_NEAR (out.getSample (0, i), line, 1.0e-4f) << i;
        }
    }
}
