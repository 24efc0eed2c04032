/*
 * Uses AllocationWatch to check that the engine never touches the heap while processing. The first
 * test proves that the watch counts at all. The second drives a prepared engine through 24
 * settings, seven block sizes and six rounds, with a reset after round 2. It sums the calls seen
 * only around each process call.
 */
#include "engine/EngineTestKit.h"

#include <gtest/gtest.h>

#include "support/AllocationWatch.h"

using namespace enginetest;

TEST (EngineRealtime, TheWatchSeesAllocations)
{
    if (! AllocationWatch::counts())
        GTEST_SKIP() << "the sanitizer owns the allocator; the plain build counts";
    AllocationWatch watch;
    auto* p = new std::vector<float> (100);
    delete p;
    // The vector object and its 100-float buffer give two allocations and two frees, so four is
    // the least a working watch can record.
    EXPECT_GE (watch.calls(), 4);
}

TEST (EngineRealtime, ProcessingNeverAllocatesOrFreesAcrossExtremesMotionRoomAndBlockSizes)
{
    if (! AllocationWatch::counts())
        GTEST_SKIP() << "the sanitizer owns the allocator; the plain build counts";
    auto engine = preparedEngine (rate, 512, 2);
    if (engine == nullptr)
        GTEST_SKIP() << "the built-in data set is not available";

    // Settings that move everything: extremes of every parameter, orbit lengths, sync on and off,
    // the room switching on and off, bypass and mix flipping.
    std::vector<GyrelleSettings> settings;
    for (int i = 0; i < 24; ++i)
    {
        GyrelleSettings s;
        // The third case, 37 * i, reaches 851 at i = 23, so directions far beyond ±180 are passed
        // in too.
        s.direction = (i % 3 == 0) ? -180.0f : (i % 3 == 1 ? 180.0f : 37.0f * (float) i);
        s.height = (i % 2 == 0) ? -40.0f : 90.0f;
        s.orbit = i % 7;
        s.sync = (i % 4) < 2;
        s.room = (i / 4) % 2 == 0 ? 0.0f : 1.0f;
        s.focus = (float) (i % 3) * 0.5f;
        s.mix = (i % 5 == 0) ? 0.0f : 1.0f;
        s.inputDb = (i % 2 == 0) ? -24.0f : 24.0f;
        s.outputDb = (i % 3 == 0) ? -24.0f : 24.0f;
        s.bypass = i % 6 == 5;
        s.playing = i % 2 == 0;
        // Every fourth setting has a tempo of 0, which covers sync without a usable tempo.
        s.bpm = (i % 4 == 0) ? 0.0 : 40.0 + 10.0 * i;
        s.ppq = 3.3 * i;
        s.quarterNotesPerBar = (i % 3) + 2.0;
        settings.push_back (s);
    }

    const int sizes[] = { 1, 31, 32, 33, 512, 2000, 4096 };
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::Random random (99);
    long calls = 0;
    int blocks = 0;
    for (int round = 0; round < 6; ++round)
    {
        for (const auto& s : settings)
        {
            for (int size : sizes)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
                // The view points at the first size samples of the preallocated buffer, so no
                // block size needs a new buffer.
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, size);
                // The watch starts after the buffer is filled, so only the engine's own calls are
                // counted.
                AllocationWatch watch;
                engine->process (view, s);
                calls += watch.calls();
                ++blocks;
            }
        }
        // Resetting partway through means the last three rounds also check processing that follows
        // a reset.
        if (round == 2)
            engine->reset(); // as the host's release between runs
    }
    EXPECT_EQ (calls, 0) << "over " << blocks << " blocks";
}
