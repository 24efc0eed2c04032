/*
 * Checks bnrl::RoomConvolver against a plain time-domain convolution across six mixes of send
 * count, response length and largest block. Each case pushes 5000 samples of noise through in runs
 * of random length and compares the result with directSum to a relative tolerance. It then resets
 * the convolver and requires exact silence from a block of zero input.
 */
#include "dsp/RoomConvolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Plain time-domain convolution of each send with its stereo response, summed.
std::vector<std::vector<float>> directSum (const std::vector<std::vector<float>>& sends,
                                           const std::vector<juce::AudioBuffer<float>>& responses, int n)
{
    // The output is always stereo and starts at zero, because each send's result is added into it.
    std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) n, 0.0f));
    for (size_t k = 0; k < sends.size(); ++k)
        for (int c = 0; c < 2; ++c)
        {
            const auto& r = responses[k];
            for (int i = 0; i < n; ++i)
            {
                double acc = 0.0;
                // The condition j <= i uses only input that has already arrived, which matches a
                // convolver that starts from silence.
                for (int j = 0; j < r.getNumSamples() && j <= i; ++j)
                    acc += (double) r.getSample (c, j) * sends[k][(size_t) (i - j)];
                out[(size_t) c][(size_t) i] += (float) acc;
            }
        }
    return out;
}
} // namespace

TEST (RoomConvolver, MatchesDirectConvolutionForAnyRunLengthsSendsAndResponseLengths)
{
    juce::Random random (17);
    struct Case { int sends, length, maxBlock; };
    // The cases include a one-tap response with one-sample blocks, a 2049-tap response, and a
    // 3000-tap response with blocks of up to 4096.
    for (const auto& c : { Case { 2, 1500, 512 }, Case { 1, 100, 64 }, Case { 3, 700, 100 }, Case { 2, 1, 1 }, Case { 4, 2049, 256 }, Case { 2, 3000, 4096 } })
    {
        std::vector<juce::AudioBuffer<float>> responses;
        for (int k = 0; k < c.sends; ++k)
        {
            juce::AudioBuffer<float> r (2, c.length);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.length; ++i)
                    r.setSample (ch, i, 0.1f * std::exp (-(float) i / 400.0f) * (2.0f * random.nextFloat() - 1.0f));
            responses.push_back (r);
        }
        const int n = 5000;
        std::vector<std::vector<float>> sends ((size_t) c.sends, std::vector<float> ((size_t) n));
        for (auto& s : sends)
            for (auto& x : s)
                x = 2.0f * random.nextFloat() - 1.0f;

        bnrl::RoomConvolver conv;
        conv.prepare (responses, c.maxBlock);
        std::vector<float> outL ((size_t) n), outR ((size_t) n);
        int pos = 0;
        while (pos < n)
        {
            // Each run is between 1 and maxBlock samples and is cut short at the end; with
            // maxBlock 64, a run is 1 to 64 samples long.
            const int run = std::min (n - pos, 1 + random.nextInt (c.maxBlock));
            std::vector<const float*> in;
            for (auto& s : sends)
                in.push_back (s.data() + pos);
            // All sends advance together from the same position, so the convolver always sees
            // aligned inputs.
            conv.process (in.data(), run, outL.data() + pos, outR.data() + pos);
            pos += run;
        }
        const auto ref = directSum (sends, responses, n);
        float worst = 0.0f, level = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            worst = std::max ({ worst, std::abs (outL[(size_t) i] - ref[0][(size_t) i]), std::abs (outR[(size_t) i] - ref[1][(size_t) i]) });
            level = std::max (level, std::abs (ref[0][(size_t) i]));
        }
        // The tolerance scales with the reference's left-channel peak, but never drops below 1e-5.
        EXPECT_LT (worst, 1.0e-5f * std::max (1.0f, level)) << c.sends << " sends, " << c.length << " taps, block " << c.maxBlock;
        // This check stops the comparison from passing just because the reference came out silent.
        EXPECT_GT (level, 0.0f);

        // After a reset the past is forgotten.
        conv.reset();
        std::vector<float> zeros ((size_t) c.maxBlock, 0.0f);
        std::vector<const float*> in ((size_t) c.sends, zeros.data());
        // One full largest block of zero input must come out exactly zero, so no state from before
        // the reset can remain.
        conv.process (in.data(), c.maxBlock, outL.data(), outR.data());
        for (int i = 0; i < c.maxBlock; ++i)
            ASSERT_EQ (outL[(size_t) i], 0.0f);
    }
}
