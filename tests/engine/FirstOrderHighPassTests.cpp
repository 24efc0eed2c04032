/*
 * Feeds the same random stereo input, with a different DC offset on each channel, to
 * bnrl::FirstOrderHighPass and to JUCE's first-order TPT high-pass. Three rate and cutoff pairs
 * are tried.
 */
#include "dsp/FirstOrderHighPass.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

TEST (FirstOrderHighPass, ComputesExactlyWhatJucesTptHighPassComputes)
{
    for (auto [rate, cutoff] : { std::pair { 48000.0, 5.0f }, { 8000.0, 3600.0f }, { 384000.0, 6000.0f } })
    {
        juce::dsp::FirstOrderTPTFilter<float> reference;
        reference.prepare ({ rate, 64, 2 });
        reference.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
        reference.setCutoffFrequency (cutoff);
        bnrl::FirstOrderHighPass filter;
        filter.prepare (rate, cutoff);

        juce::Random random (12);
        for (int i = 0; i < 20000; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = 2.0f * random.nextFloat() - 1.0f + (ch == 0 ? 0.3f : -0.2f); // with DC
                // Outputs must be bit-identical, not merely close, so the filter must repeat
                // JUCE's arithmetic exactly and keep its state per channel.
                ASSERT_EQ (filter.process (ch, x), reference.processSample (ch, x)) << rate << " " << i;
            }
    }
}
