/*
 * Compares bnrl::FirPair, which runs one input through a left and a right tap set, with
 * direct-form references. First, every kernel it offers must match its own directForm on a single
 * block. Second, prepare, assign and then process in random runs must stream like two JUCE FIR
 * filters. Third, clear must drop all history. Every streaming case calls prepare with the tap
 * count, then assign, then process in runs of 1 to maxRun samples.
 */
#include "dsp/FirPair.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
// Shaped like a measured ear response: a peak of about 0.5 decaying over some 30 taps.
std::vector<float> randomTaps (int n, juce::Random& random)
{
    std::vector<float> taps ((size_t) n);
    for (size_t k = 0; k < taps.size(); ++k)
        taps[k] = 0.5f * std::exp (-(float) k / 30.0f) * (2.0f * random.nextFloat() - 1.0f);
    return taps;
}

// Runs JUCE's direct-form FIR over the whole input, the reference every fast form must match.
std::vector<float> juceFir (const std::vector<float>& taps, const std::vector<float>& in)
{
    // JUCE's FIR filter holds its coefficients through a reference-counted pointer, so the object
    // made with new is owned by the filter. reset then starts it from zero history.
    juce::dsp::FIR::Filter<float> filter (new juce::dsp::FIR::Coefficients<float> (taps.data(), taps.size()));
    filter.reset();
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = filter.processSample (in[i]);
    return out;
}
} // namespace

TEST (FirPair, EveryKernelMatchesTheDirectFormWithinOneMillionth)
{
    juce::Random random (7);
    for (int taps : { 1, 3, 8, 37, 224, 448 })
    {
        const auto left = randomTaps (taps, random), right = randomTaps (taps, random);
        // Taps + 64 samples give taps - 1 samples of history before x, plus room for the longest
        // block of 32, because x[0] is history[taps - 1] and the kernels read back to history[0].
        std::vector<float> history ((size_t) (taps + 64), 0.0f);
        for (auto& x : history)
            x = 2.0f * random.nextFloat() - 1.0f;
        const float* x = history.data() + taps - 1;

        // The block lengths sit just below, at and just above multiples of 8 and 16.
        for (int n : { 1, 5, 8, 9, 16, 17, 31, 32 })
        {
            // Both the reference and each kernel start from the same non-zero fill, so a kernel
            // that treats the existing output differently from directForm fails.
            std::vector<float> refL ((size_t) n, 0.25f), refR ((size_t) n, -0.25f);
            bnrl::FirPair::directForm (left.data(), right.data(), taps, x, n, refL.data(), refR.data());
            for (auto kernel : bnrl::FirPair::availableKernels())
            {
                std::vector<float> outL ((size_t) n, 0.25f), outR ((size_t) n, -0.25f);
                kernel (left.data(), right.data(), taps, x, n, outL.data(), outR.data());
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_NEAR (outL[(size_t) i], refL[(size_t) i], 1.0e-6) << "taps " << taps << " n " << n;
                    ASSERT_NEAR (outR[(size_t) i], refR[(size_t) i], 1.0e-6) << "taps " << taps << " n " << n;
                }
            }
        }
    }
    EXPECT_GE (bnrl::FirPair::availableKernels().size(), 2u);
}

TEST (FirPair, StreamsLikeJuceFiltersAcrossUnevenRunsAndHistorySlides)
{
    juce::Random random (11);
    for (int taps : { 1, 224, 1792 })
    {
        const auto left = randomTaps (taps, random), right = randomTaps (taps, random);
        std::vector<float> in (20000);
        for (auto& x : in)
            x = 2.0f * random.nextFloat() - 1.0f;
        // The references run sample by sample over the whole input, so the pair's result must not
        // depend on where its runs begin or end.
        const auto refL = juceFir (left, in), refR = juceFir (right, in);

        bnrl::FirPair pair;
        pair.prepare (taps);
        pair.assign (left.data(), right.data(), taps);
        std::vector<float> outL (in.size(), 0.0f), outR (in.size(), 0.0f);
        size_t pos = 0;
        while (pos < in.size())
        {
            // Run lengths are 1 to maxRun, cut short at the end of the input; seed 11 fixes the
            // sequence.
            const int n = (int) std::min<size_t> ((size_t) (1 + random.nextInt (bnrl::FirPair::maxRun)), in.size() - pos);
            pair.process (in.data() + pos, n, outL.data() + pos, outR.data() + pos);
            pos += (size_t) n;
        }
        float worst = 0.0f;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max ({ worst, std::abs (outL[i] - refL[i]), std::abs (outR[i] - refR[i]) });
        EXPECT_LT (worst, 1.0e-6f) << "taps " << taps;
    }
}

TEST (FirPair, ClearForgetsTheHistory)
{
    std::vector<float> left (16, 1.0f), right (16, 0.5f);
    bnrl::FirPair pair;
    pair.prepare (16);
    pair.assign (left.data(), right.data(), 16);
    std::vector<float> ones (32, 1.0f), outL (32, 0.0f), outR (32, 0.0f);
    pair.process (ones.data(), 32, outL.data(), outR.data());
    // Sixteen taps of 1 over a steady input of 1 sum to 16 once the history is full.
    EXPECT_FLOAT_EQ (outL[31], 16.0f);

    pair.clear();
    std::vector<float> zeros (32, 0.0f);
    std::fill (outL.begin(), outL.end(), 0.0f);
    std::fill (outR.begin(), outR.end(), 0.0f);
    pair.process (zeros.data(), 32, outL.data(), outR.data());
    // With every tap positive and only ones in the old history, any leftover would make both ears
    // positive, so a zero sum means both are zero.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (outL[(size_t) i] + outR[(size_t) i], 0.0f);

    // After a long run of loud input, silence in uneven runs stays silent from the first sample.
    for (int run : { 1, 5, 17, 31, 32 })
    {
        // This feeds 2300 samples of ones in runs of 23, far more than the 16 taps need to fill
        // the history.
        for (int i = 0; i < 100; ++i)
            pair.process (ones.data(), 23, outL.data(), outR.data());
        pair.clear();
        // 96 is a multiple of 1 and 32 but not of 5, 17 or 31, so those run lengths finish with a
        // run that passes sample 96.
        for (int done = 0; done < 96; done += run)
        {
            std::fill (outL.begin(), outL.end(), 0.0f);
            std::fill (outR.begin(), outR.end(), 0.0f);
            pair.process (zeros.data(), run, outL.data(), outR.data());
            for (int i = 0; i < run; ++i)
                ASSERT_EQ (outL[(size_t) i] + outR[(size_t) i], 0.0f) << "runs of " << run << ", sample " << done + i;
        }
    }
}
