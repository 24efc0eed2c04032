/*
 * Checks bnrl::LevelFollower against a model built on JUCE filters. A push returns true once every
 * 64 samples. The long mean must equal 64-sample mean squares averaged over up to 0.4 s, then
 * averaged again over up to 3 s. Blocks below the absolute gate must leave both means untouched.
 * pushBoth must measure exactly as pushing one sample to both channels.
 */
#include "dsp/LevelFollower.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
// The K-weighting as JUCE's own filters do it, to check the follower's inline filters against.
struct JuceKWeighting
{
    // One state-variable high-pass serves both channels through its channel index; the shelf needs
    // one IIR::Filter per channel because each holds a single channel's state.
    juce::dsp::StateVariableTPTFilter<float> highPass;
    juce::dsp::IIR::Filter<float> shelfL, shelfR;

    explicit JuceKWeighting (double rate)
    {
        highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        highPass.setResonance (0.5003f);
        highPass.prepare ({ rate, 512, 2 });
        highPass.setCutoffFrequency (38.135f);
        auto shelf = juce::dsp::IIR::Coefficients<float>::makeHighShelf (rate, 1681.97f, 0.7072f, 1.5848932f);
        shelfL.coefficients = shelf;
        shelfR.coefficients = shelf;
        shelfL.reset();
        shelfR.reset();
    }

    double power (float l, float r)
    {
        l = shelfL.processSample (highPass.processSample (0, l));
        r = shelfR.processSample (highPass.processSample (1, r));
        // For example, weighted samples 0.3 and 0.1 give 0.5·(0.09 + 0.01) = 0.05.
        return 0.5 * ((double) l * l + (double) r * r);
    }
};
} // namespace

TEST (LevelFollower, CompletesABlockEverySixtyFourSamples)
{
    bnrl::LevelFollower f;
    f.prepare (48000.0, 3.0, true);
    for (int i = 1; i <= 256; ++i)
        EXPECT_EQ (f.push (0.1f, 0.1f), i % 64 == 0) << i;
}

TEST (LevelFollower, MeasuresKWeightedLoudnessAsJucesFiltersWould)
{
    const double rate = 44100.0;
    bnrl::LevelFollower f;
    f.prepare (rate, 3.0, true);
    JuceKWeighting k (rate);
    juce::Random random (4);
    // One second of noise: the long mean grows as a plain running average of the gated
    // 0.4 s means once those cover 0.1 s; here all blocks pass the gates, so compare to that.
    double fast = 0.0, fastSpan = 0.0, slow = 0.0, slowSpan = 0.0, acc = 0.0;
    for (int i = 1; i <= (int) rate; ++i)
    {
        const float l = 0.3f * (2.0f * random.nextFloat() - 1.0f), r = 0.2f * (2.0f * random.nextFloat() - 1.0f);
        f.push (l, r);
        acc += k.power (l, r);
        if (i % 64 == 0)
        {
            const double ms = acc / 64.0;
            acc = 0.0;
            // fastSpan grows by 64 per block up to 0.4 s (17640 samples at 44.1 kHz), with weight
            // 64/fastSpan. Until that cap, fast is a plain average of every block so far: the
            // first block gets weight 1, the second 1/2.
            fastSpan = std::min (0.4 * rate, fastSpan + 64.0);
            fast += (64.0 / fastSpan) * (ms - fast);
            // The slow mean starts only once fast covers 4410 samples, first reached on block 69
            // at 4416 samples, and then averages fast in the same way.
            if (fastSpan >= 0.1 * rate)
            {
                slowSpan = std::min (3.0 * rate, slowSpan + 64.0);
                slow += (64.0 / slowSpan) * (fast - slow);
            }
        }
    }
    // Both spans are sums of 64s, so they can be compared exactly.
    ASSERT_GT (f.span(), 0.0);
    EXPECT_EQ (f.span(), slowSpan);
    // The relative tolerance leaves room for rounding differences between the two ways of summing.
    EXPECT_NEAR (f.loudness(), slow, 1.0e-6 * slow);
}

TEST (LevelFollower, QuietBlocksLeaveTheMeansAlone)
{
    bnrl::LevelFollower f;
    f.prepare (48000.0, 3.0, true);
    for (int i = 0; i < 48000; ++i)
        f.push (0.0005f, -0.0005f); // about -66 dB: below the absolute gate
    // A whole second below the gate leaves span at 0, so quiet blocks do not even start the means.
    EXPECT_EQ (f.span(), 0.0);
    EXPECT_EQ (f.loudness(), 0.0);

    juce::Random random (1);
    for (int i = 0; i < 48000; ++i)
        f.push (0.5f * (2.0f * random.nextFloat() - 1.0f), 0.5f * (2.0f * random.nextFloat() - 1.0f));
    const double settled = f.loudness();
    ASSERT_GT (settled, 0.0);
    for (int i = 0; i < 48000; ++i)
        f.push (0.0005f, -0.0005f);
    // Exact equality: quiet blocks must not move the settled loudness at all.
    EXPECT_EQ (f.loudness(), settled);
}

TEST (LevelFollower, TheSameSampleOnBothChannelsMeasuresExactlyAsTwoPushesWould)
{
    bnrl::LevelFollower a, b;
    a.prepare (48000.0, 3.0, true);
    b.prepare (48000.0, 3.0, true);
    juce::Random random (9);
    for (int i = 0; i < 96000; ++i)
    {
        const float x = 0.4f * (2.0f * random.nextFloat() - 1.0f);
        // The per-push block-complete flag must agree too, not just the final figures.
        ASSERT_EQ (a.push (x, x), b.pushBoth (x));
    }
    ASSERT_GT (a.span(), 0.0);
    EXPECT_EQ (a.loudness(), b.loudness());
    EXPECT_EQ (a.span(), b.span());
}
