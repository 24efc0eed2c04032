#include "engine/EngineTestKit.h"

#include <gtest/gtest.h>

#include "support/AllocationWatch.h"
#include "support/BuiltInBlob.h"

using namespace enginetest;

namespace
{
std::unique_ptr<bnrl::EngineHead> mirroredHead (double sampleRate)
{
    const auto bytes = bnrltest::mirroredBlob();
    bnrl::HrirBank bank;
    if (! bank.load (bytes.data(), bytes.size()))
        return nullptr;
    return std::make_unique<bnrl::EngineHead> (std::move (bank), sampleRate);
}

float largestStep (const float* x, int from, int to)
{
    float worst = 0.0f;
    for (int i = std::max (1, from); i < to; ++i)
        worst = std::max (worst, std::abs (x[i] - x[i - 1]));
    return worst;
}
} // namespace

// A source on the right through the built-in head, then the mirrored head offered mid-run: the
// audio thread changes heads between blocks without allocating, the right ear's level drops to
// the far ear's without a step, and the old head is handed back to be freed here.
TEST (EngineHeadChange, ChangesBetweenBlocksWithoutClickOrAllocation)
{
    auto engine = preparedEngine (rate, 512, 2);
    auto next = mirroredHead (rate);
    if (engine == nullptr || next == nullptr)
        GTEST_SKIP() << "the built-in data set is not available";

    const int block = 100, blocks = 96, offerAt = 48;
    const auto input = sine (block * blocks, 500.0, 0.25f);
    juce::AudioBuffer<float> out (2, block * blocks);
    const auto settings = stillSettings (90.0f);
    long calls = 0;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == offerAt)
            engine->offerHead (std::move (next));
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, b * block, block);
        for (int ch = 0; ch < 2; ++ch)
            view.copyFrom (ch, 0, input, 0, b * block, block);
        AllocationWatch watch;
        engine->process (view, settings);
        calls += watch.calls();
    }
    engine->releaseRetiredHeads();

    EXPECT_EQ (engine->headChanges(), 1);
    EXPECT_EQ (engine->headsRefused(), 0);
    if (AllocationWatch::counts())
    {
        EXPECT_EQ (calls, 0);
    }

    const float* right = out.getReadPointer (1);
    const float* left = out.getReadPointer (0);
    const int change = offerAt * block;
    const int settled = change + 2400;
    const int end = out.getNumSamples();
    // The ears trade places: the right ear was the near one, now it is the far one.
    EXPECT_GT (rms (right + 2400, change - 2400), 1.4 * rms (left + 2400, change - 2400));
    EXPECT_GT (rms (left + settled, end - settled), 1.4 * rms (right + settled, end - settled));
    // No sample-to-sample jump beyond what the louder sine makes by itself, plus a little.
    const float steady = std::max (largestStep (right, 2400, change), largestStep (left, settled, end));
    EXPECT_LT (largestStep (right, change - block, settled), 1.5f * steady);
    EXPECT_LT (largestStep (left, change - block, settled), 1.5f * steady);
}

TEST (EngineHeadChange, AHeadForAnotherRateIsRefusedAndPrepareInstallsAWaitingHead)
{
    auto engine = preparedEngine (rate, 512, 2);
    auto wrongRate = mirroredHead (44100.0);
    if (engine == nullptr || wrongRate == nullptr)
        GTEST_SKIP() << "the built-in data set is not available";
    const int latency = engine->latencySamples();

    engine->offerHead (std::move (wrongRate));
    auto buffer = sine (4096, 500.0, 0.25f);
    engine->process (buffer, stillSettings (90.0f));
    EXPECT_EQ (engine->headChanges(), 0);
    EXPECT_EQ (engine->headsRefused(), 1);

    // A host changing the rate: the waiting head is prepared at the new rate and played at once,
    // with the same latency as the built-in head at that rate.
    engine->offerHead (mirroredHead (rate));
    engine->prepare (96000.0, 512, 2);
    EXPECT_EQ (engine->headChanges(), 1);
    ASSERT_TRUE (engine->isReady());
    auto reference = preparedEngine (96000.0, 512, 2);
    EXPECT_EQ (engine->latencySamples(), reference->latencySamples());
    EXPECT_NE (engine->latencySamples(), latency);

    auto mirrored = sine (9600, 500.0, 0.25f, 96000.0);
    engine->process (mirrored, stillSettings (90.0f));
    EXPECT_GT (rms (mirrored.getReadPointer (0) + 4800, 4800), 1.4 * rms (mirrored.getReadPointer (1) + 4800, 4800));
}
