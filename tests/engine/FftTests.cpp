/*
 * Checks bnrl::Fft at orders 0 to 10. Each forward transform of random complex data must match a
 * directly computed DFT sum. The inverse of that transform, divided by n, must give the input
 * back, which shows the round trip scales by n.
 */
#include "dsp/Fft.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

TEST (Fft, MatchesTheDefiningSumAndInvertsBackToTheInput)
{
    juce::Random random (8);
    for (int order : { 0, 1, 3, 6, 10 })
    {
        bnrl::Fft fft;
        fft.prepare (order);
        const int n = fft.size();
        std::vector<float> re ((size_t) n), im ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            re[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
            im[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
        }
        // The transform works in place, so a copy is transformed and re and im stay as the
        // reference.
        auto fr = re, fi = im;
        fft.forward (fr.data(), fi.data());
        for (int k = 0; k < n; ++k)
        {
            double sr = 0.0, si = 0.0;
            for (int t = 0; t < n; ++t)
            {
                // The negative sign gives the forward kernel e^(-i2πkt/n); the two sums below are
                // the complex product (re + i·im)(cos a + i·sin a).
                const double a = -2.0 * juce::MathConstants<double>::pi * k * t / n;
                sr += re[(size_t) t] * std::cos (a) - im[(size_t) t] * std::sin (a);
                si += re[(size_t) t] * std::sin (a) + im[(size_t) t] * std::cos (a);
            }
            // The tolerance grows with √n, as rounding in a sum of n random terms does.
            ASSERT_NEAR (fr[(size_t) k], sr, 1.0e-4 * std::sqrt ((double) n)) << "n " << n << " bin " << k;
            ASSERT_NEAR (fi[(size_t) k], si, 1.0e-4 * std::sqrt ((double) n)) << "n " << n << " bin " << k;
        }
        fft.inverse (fr.data(), fi.data());
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (fr[(size_t) i] / n, re[(size_t) i], 1.0e-5);
            ASSERT_NEAR (fi[(size_t) i] / n, im[(size_t) i], 1.0e-5);
        }
    }
}
