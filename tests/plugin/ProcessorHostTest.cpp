#include "plugin/PluginProcessor.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>
#include <map>

// What hosts do around the audio path: their own bypass switch, processing before preparing,
// blocks larger than prepared.
namespace
{
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
}

void setReal (BNRLProcessor& p, const char* id, float realValue)
{
    auto* r = p.parameters.getParameter (id);
    r->setValueNotifyingHost (r->convertTo0to1 (realValue));
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}
} // namespace

TEST (ProcessorHost, TheLv2HostEnableStaysApartFromBypassAndStillBypasses)
{
    {
        BNRLProcessor vst3;
        EXPECT_EQ (vst3.getBypassParameter(), vst3.parameters.getParameter ("bypass"));
    }
    // Made as JUCE's LV2 wrapper makes it; that wrapper would write its enable port into a bypass
    // parameter on every block.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    BNRLProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_LV2);
    EXPECT_EQ (p.getBypassParameter(), nullptr);

    constexpr int block = 256;
    p.prepareToPlay (48000.0, block);
    const int latency = p.getLatencySamples();
    ASSERT_GT (latency, 0);

    // Half a second of the host's own bypass: the output becomes the input, delayed by the
    // latency, and BYPASS itself is left as it was.
    juce::Random random (7);
    juce::AudioBuffer<float> in (2, block), out (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < 94; ++b)
    {
        fillNoise (in, random);
        out.makeCopyOf (in);
        p.processBlockBypassed (out, midi);
    }
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < block; ++i)
            worst = std::max (worst, std::abs (out.getSample (ch, i) - in.getSample (ch, i - latency)));
    EXPECT_LT (worst, 1.0e-6f) << "the host's bypass does not pass the input through";
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("bypass")->load(), 0.0f);

    // BYPASS set by the plug-in (key, MIDI, undo, A/B) holds while the host keeps it enabled.
    setReal (p, "bypass", 1.0f);
    for (int b = 0; b < 10; ++b)
    {
        fillNoise (in, random);
        out.makeCopyOf (in);
        p.processBlock (out, midi);
    }
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("bypass")->load(), 1.0f);
}

TEST (ProcessorHost, ProcessingBeforePreparingGivesSilenceWithoutAllocating)
{
    BNRLProcessor p;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (3);
    fillNoise (buffer, random);
    juce::MidiBuffer midi;
    long calls = 0;
    {
        AllocationWatch watch;
        p.processBlock (buffer, midi);
        p.processBlockBypassed (buffer, midi);
        calls = watch.calls();
    }
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST (ProcessorHost, BlocksLargerThanPreparedSoundAsTheSameBlocksCutSmall)
{
    // One instance gets 1000 samples at once after preparing for 64; the other gets them in
    // blocks of 64 (the engine's own runs). Orbit off, so no position depends on the call.
    constexpr int prepared = 64, total = 1000;
    BNRLProcessor whole, cut;
    for (auto* p : { &whole, &cut })
    {
        setReal (*p, "orbit", 0.0f);
        setReal (*p, "direction", 60.0f);
        p->prepareToPlay (48000.0, prepared);
    }
    juce::Random random (11);
    juce::AudioBuffer<float> input (2, total);
    fillNoise (input, random);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> a;
    a.makeCopyOf (input);
    long calls = 0;
    {
        AllocationWatch watch;
        whole.processBlock (a, midi);
        calls = watch.calls();
    }
    EXPECT_EQ (calls, 0);

    juce::AudioBuffer<float> b;
    b.makeCopyOf (input);
    for (int offset = 0; offset < total; offset += prepared)
    {
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, offset, std::min (prepared, total - offset));
        cut.processBlock (view, midi);
    }
    EXPECT_GT (a.getMagnitude (0, total), 0.01f);
    EXPECT_EQ (largestDifference (a, b), 0.0f);
}

namespace
{
// Counts the value changes the processor reports to its host, per parameter.
struct HostView : juce::AudioProcessorListener
{
    std::map<int, int> changes;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (ProcessorHost, RestoresAndProgramChangesAnnounceEveryValue)
{
    // A host keeps its own view of the values; after a restore or a program change it must hear
    // every parameter, also those that kept their value here (its view may differ).
    BNRLProcessor source;
    setReal (source, "direction", 90.0f);
    setReal (source, "mix", 0.4f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    BNRLProcessor p;
    setReal (p, "direction", 90.0f); // already at the restored value
    HostView view;
    p.addListener (&view);
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ ((int) view.changes.size(), p.getParameters().size()) << "a restore left values unannounced";

    view.changes.clear();
    p.setCurrentProgram (0);
    EXPECT_EQ ((int) view.changes.size(), p.getParameters().size()) << "a program change left values unannounced";
    p.removeListener (&view);
}

TEST (ProcessorHost, TheVst3InputStaysStereoOnlyWhereTheHostDropsMonoInput)
{
    // Ardour asks a VST3 for a mono arrangement yet hands over two input channels, which JUCE's
    // wrapper answers with silence; other hosts get mono or stereo in every format.
    EXPECT_TRUE (BNRLProcessor::losesMonoVst3Input ("/usr/lib/ardour7/luasession"));
    EXPECT_TRUE (BNRLProcessor::losesMonoVst3Input ("/opt/Ardour-8.4.0/bin/ardour-8.4.0"));
    EXPECT_FALSE (BNRLProcessor::losesMonoVst3Input ("/opt/REAPER/reaper"));
    EXPECT_FALSE (BNRLProcessor::losesMonoVst3Input ("/usr/bin/carla"));

    auto layout = [] (juce::AudioChannelSet in)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (juce::AudioChannelSet::stereo());
        return l;
    };
    // As a VST3 in this test program (no such host, unless its path says otherwise).
    const bool here = BNRLProcessor::losesMonoVst3Input (juce::PluginHostType::getHostPath());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    BNRLProcessor vst3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (vst3.checkBusesLayoutSupported (layout (juce::AudioChannelSet::mono())), ! here);
    EXPECT_TRUE (vst3.checkBusesLayoutSupported (layout (juce::AudioChannelSet::stereo())));
}
