/*
 * Checks that bnrl::PeakLimiter, given the same threshold, ratio, attack and release as
 * juce::dsp::Compressor, returns exactly the same sample at 8, 48 and 384 kHz. The test feeds
 * 20000 stereo frames of seeded noise that alternates between quiet and loud stretches.
 */
#include "dsp/PeakLimiter.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

TEST (PeakLimiter, ComputesExactlyWhatJucesCompressorComputes)
{
    for (double rate : { 8000.0, 48000.0, 384000.0 })
    {
        juce::dsp::Compressor<float> reference;
        reference.prepare ({ rate, 64, 2 });
        reference.setThreshold (-1.5f);
        reference.setRatio (1000.0f);
        reference.setAttack (1.0f);
        reference.setRelease (60.0f);
        bnrl::PeakLimiter limiter;
        limiter.prepare (rate, -1.5f, 1000.0f, 1.0f, 60.0f);

        juce::Random random (13);
        for (int i = 0; i < 20000; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                // Bursts well above the threshold between quieter stretches.
                const float level = (i / 2000) % 2 == 0 ? 0.3f : 3.0f;
                // The noise is uniform in [-level, level), so every loud stretch peaks far above
                // the -1.5 dB threshold.
                const float x = level * (2.0f * random.nextFloat() - 1.0f);
                // The floats are compared exactly, so any change in the order of arithmetic fails;
                // the message names the rate and the frame.
                ASSERT_EQ (limiter.process (ch, x), reference.processSample (ch, x)) << rate << " " << i;
            }
    }
}
