/*
 * Drives the processor through 40 rounds of random parameter changes, a MIDI controller event and
 * six block sizes, and counts heap allocations made inside processBlock; the total must stay zero.
 * It also checks that the host sees the engine's latency. After round 20 the resources are
 * released and processing goes on without a new prepare.
 */
#include "plugin/PluginProcessor.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

TEST (ProcessorRealtime, ProcessBlockReportsTheLatencyAndNeverAllocates)
{
    if (! AllocationWatch::counts())
        GTEST_SKIP() << "the sanitizer owns the allocator; the plain build counts";
    BNRLProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    if (! processor.engine.isReady())
        GTEST_SKIP() << "the built-in data set is not available";
    EXPECT_EQ (processor.getLatencySamples(), processor.engine.latencySamples());
    EXPECT_EQ (processor.getLatencySamples(), 83);

    auto set = [&] (const char* id, float normalised) { processor.parameters.getParameter (id)->setValueNotifyingHost (normalised); };
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    juce::Random random (3);
    long calls = 0;
    const int sizes[] = { 1, 31, 32, 33, 512, 2048 };
    for (int round = 0; round < 40; ++round)
    {
        set ("direction", random.nextFloat());
        set ("height", random.nextFloat());
        set ("orbit", (float) (round % 7) / 6.0f);
        set ("room", round % 2 == 0 ? 0.0f : 1.0f);
        set ("focus", random.nextFloat());
        set ("bypass", round % 10 == 9 ? 1.0f : 0.0f);
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, round % 128), 0);
        for (int size : sizes)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
            // The view refers to the buffer's existing channel data for the first size samples, so
            // building it allocates nothing. The watch starts after the view, so only processBlock
            // is counted.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, size);
            AllocationWatch watch;
            processor.processBlock (view, midi);
            calls += watch.calls();
        }
        if (round == 20)
            processor.releaseResources();
    }
    EXPECT_EQ (calls, 0);
}
