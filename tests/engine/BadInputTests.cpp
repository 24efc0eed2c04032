/*
 * Feeds the engine hostile input (NaN, infinities, denormals, the largest float and values above
 * full scale) at several sample rates, block sizes and channel counts, including prepare and reset
 * between blocks. Every output sample must be finite, and fully wet output must stay under
 * GyrelleEngine::outputCeiling. Other tests cover rates above 384 kHz, which are refused with
 * silence, and engines without data or with too few channels, which leave the buffer untouched.
 * The last test checks that ordinary sound returns to its usual level after enormous samples.
 * Tests that need the built-in data set skip when it is unavailable.
 */
#include "engine/EngineTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace enginetest;

namespace
{
// Fills a block with a mix of music-like noise and the nastiest values a host might send.
void fillHostile (juce::AudioBuffer<float>& b, int n, juce::Random& random)
{
    // Seven special values: NaN, both infinities, two denormals, the largest float and 4, which is
    // above full scale.
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e-40f, -1.0e-41f,
                               std::numeric_limits<float>::max(), 4.0f };
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
        {
            // nextInt(40) yields 0 to 39, so about 7 samples in 40 are special values and the rest
            // are uniform noise in [-1, 1).
            const int pick = random.nextInt (40);
            b.setSample (ch, i, pick < (int) std::size (specials) ? specials[pick] : 2.0f * random.nextFloat() - 1.0f);
        }
}

// Every sample finite, and at mix 1 without bypass none above -1 dBFS.
void expectSafe (const juce::AudioBuffer<float>& b, int n, bool wetOnly, const char* what)
{
    // Only channels 0 and 1 are read, and every caller passes a two-channel buffer. Dry or
    // bypassed output can carry input-level values such as 4 or the largest float, so the ceiling
    // is checked only when the caller marks the output fully wet.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const float v = b.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (v)) << what << " ch " << ch << " i " << i;
            if (wetOnly)
            {
                ASSERT_LE (std::abs (v), GyrelleEngine::outputCeiling) << what << " ch " << ch << " i " << i;
            }
        }
}
} // namespace

TEST (EngineBadInput, HostileSamplesAtEveryRateAndBlockSizeGiveFiniteOutputUnderTheCeiling)
{
    auto engine = builtInEngine();
    juce::Random random (5);
    const double rates[] = { 8000.0, 44100.0, 384000.0 };
    const int blockSizes[] = { 1, 7, 64, 512, 8192 };
    for (double sampleRate : rates)
    {
        // The prepared block size is below most of the tested sizes, so the engine has to cope
        // with host blocks longer than it was prepared for.
        const int prepared = sampleRate > 100000.0 ? 256 : 128; // smaller than most host blocks below
        engine->prepare (sampleRate, prepared, 2);
        if (! engine->isReady())
            GTEST_SKIP() << "the built-in data set is not available";
        auto s = stillSettings (70.0f);
        // Orbiting, full room and +24 dB on both input and output push every gain stage to its
        // highest.
        s.orbit = 1;
        s.room = 1.0f;
        s.inputDb = 24.0f;
        s.outputDb = 24.0f;
        juce::AudioBuffer<float> b (2, 8192);
        for (int size : blockSizes)
        {
            fillHostile (b, size, random);
            // The view points at the first size samples of b, so the engine processes exactly that
            // many, and expectSafe reads the same memory through b.
            juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, 0, size);
            engine->process (view, s);
            expectSafe (b, size, true, "hostile");
        }
    }
}

TEST (EngineBadInput, MonoBusReprepareAndReleaseBetweenBlocksStaySafe)
{
    auto engine = builtInEngine();
    engine->prepare (44100.0, 256, 1);
    if (! engine->isReady())
        GTEST_SKIP() << "the built-in data set is not available";
    juce::Random random (6);
    juce::AudioBuffer<float> b (2, 1024);

    auto s = stillSettings (-45.0f);
    int wetBlocks = 0; // blocks in a row at mix 1 without bypass: after three no crossfade is running
    for (int step = 0; step < 40; ++step)
    {
        s.direction = -180.0f + 9.0f * (float) step;
        s.room = (float) (step % 3) * 0.5f;
        s.orbit = step % 7;
        // Mix drops to 0.5 on every fourth step, and bypass is on at steps 8, 17, 26 and 35.
        s.mix = step % 4 == 0 ? 0.5f : 1.0f;
        s.bypass = step % 9 == 8;
        fillHostile (b, 1024, random);
        if (step % 2 == 0)
            for (int i = 0; i < 1024; ++i)
                b.setSample (1, i, 123.0f); // a mono bus ignores whatever sits in channel 1
        engine->process (b, s);
        wetBlocks = (s.mix == 1.0f && ! s.bypass) ? wetBlocks + 1 : 0;
        SCOPED_TRACE (step);
        // The ceiling applies only from the third consecutive fully wet block, and the trace marks
        // which step failed.
        expectSafe (b, 1024, wetBlocks >= 3, "sequence");

        // Prepare and reset come between process calls while direction, room, orbit, mix and
        // bypass keep changing on every step.
        if (step == 10)
            engine->prepare (96000.0, 512, 2); // the host changes its rate while settings move
        if (step == 20)
            engine->reset(); // the host releases resources between blocks
        if (step == 30)
            engine->prepare (22050.0, 64, 1);
    }

    // A mono bus copies the cleaned channel 0 into channel 1 before processing: with bypass
    // the two outputs are identical.
    engine->prepare (48000.0, 256, 1);
    // With a mono bus and bypass, channel 1 must equal channel 0 sample for sample, although the
    // input noise differs between them.
    s.bypass = true;
    auto in = noise (2, 1024, 0.3f, 9);
    engine->process (in, s);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (in.getSample (0, i), in.getSample (1, i));
}

TEST (EngineBadInput, RefusesRatesAbove384kHzWithSilenceAndRecoversAfter)
{
    auto engine = builtInEngine();
    // 384001 sits just above the limit, and 1e7 and 1e300 are absurd. Each leaves the engine not
    // ready, with latency 0, no current HRIR set and an output of exact zeros.
    for (double refused : { 384001.0, 1.0e7, 1.0e300 })
    {
        engine->prepare (refused, 512, 2);
        EXPECT_FALSE (engine->isReady()) << refused;
        EXPECT_EQ (engine->latencySamples(), 0);
        EXPECT_EQ (engine->hrirBank().current, nullptr);
        auto b = noise (2, 512, 0.5f, 3);
        engine->process (b, stillSettings());
        EXPECT_EQ (b.getMagnitude (0, 512), 0.0f) << refused;
    }

    // 384000 itself is accepted, and a later 48 kHz prepare works, so a refusal leaves nothing
    // behind.
    engine->prepare (384000.0, 512, 2);
    EXPECT_TRUE (engine->isReady());
    engine->prepare (48000.0, 512, 2);
    ASSERT_TRUE (engine->isReady());
    auto b = noise (2, 512, 0.5f, 4);
    engine->process (b, stillSettings (30.0f));
    EXPECT_GT (b.getMagnitude (0, 512), 0.0f);
}

TEST (EngineBadInput, WithoutDataOrWithTooFewChannelsTheBufferPassesUntouched)
{
    // An engine built with no data and size 0 never becomes ready and passes samples through bit
    // for bit.
    GyrelleEngine empty (nullptr, 0);
    empty.prepare (48000.0, 512, 2);
    EXPECT_FALSE (empty.isReady());
    auto b = noise (2, 512, 0.5f, 1);
    const auto before = b;
    empty.process (b, stillSettings());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (b.getSample (0, i), before.getSample (0, i));

    auto engine = preparedEngine();
    if (engine == nullptr)
        GTEST_SKIP() << "the built-in data set is not available";
    // A one-channel buffer sent to an engine prepared for stereo also passes through unchanged.
    auto one = noise (1, 256, 0.5f, 2);
    const auto oneBefore = one;
    engine->process (one, stillSettings());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (one.getSample (0, i), oneBefore.getSample (0, i));
    juce::AudioBuffer<float> none (2, 0);
    // A buffer of zero samples must simply return; there is nothing to check in it.
    engine->process (none, stillSettings());
}

TEST (EngineBadInput, AfterAbsurdlyLargeSamplesTheSoundComesBack)
{
    auto engine = preparedEngine();
    if (engine == nullptr)
        GTEST_SKIP() << "the built-in data set is not available";
    auto s = stillSettings (45.0f);
    s.room = 0.5f;
    s.inputDb = 24.0f;
    s.outputDb = 24.0f;
    auto spike = noise (2, 512, 0.1f, 3);
    // Every third sample alternates between +max on channel 0 and -max on channel 1, then the +24
    // dB input and output gains scale it further.
    for (int i = 0; i < 512; i += 3)
        spike.setSample (i % 2, i, i % 2 == 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max());
    engine->process (spike, s);
    expectSafe (spike, 512, true, "spike");

    // Three seconds later ordinary noise is heard again at its usual level.
    const auto after = render (*engine, noise (2, 3 * 48000, 0.01f, 4), s, 512);
    expectSafe (after, after.getNumSamples(), true, "after");
    auto fresh = preparedEngine();
    const auto reference = render (*fresh, noise (2, 3 * 48000, 0.01f, 4), s, 512);
    // The last 24000 samples (half a second at 48 kHz) of channel 0 must match a fresh engine fed
    // the same noise within 3 dB, so no state from the spike lingers.
    const int tail = 24000, from = after.getNumSamples() - tail;
    EXPECT_NEAR (energyDb (after.getReadPointer (0) + from, tail), energyDb (reference.getReadPointer (0) + from, tail), 3.0);
}
