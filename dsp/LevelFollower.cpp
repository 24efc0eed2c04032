/*
 * Turns stereo samples into a gated loudness estimate. prepare derives the high-pass terms and
 * copies the shelf coefficients. The header's push sums each block's power, and completeBlock
 * hands the block's mean square to takeBlock, which updates the short mean and, from it, the long
 * one.
 */
#include "dsp/LevelFollower.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace bnrl
{
namespace
{
void snapToZero (float& x) noexcept
{
    // Negated, so NaN, which fails both comparisons, is also set to zero.
    if (! (x < -1.0e-8f || x > 1.0e-8f))
        x = 0.0f;
}
} // namespace

void LevelFollower::prepare (double sampleRate, double windowSeconds, bool kWeighted)
{
    rate = sampleRate;
    window = windowSeconds;
    weighted = kWeighted;

    const float cutoff = 38.135f, resonance = 0.5003f;
    // Prewarped cutoff term: at 48 kHz, g = tan(π·38.135/48000) ≈ 0.0025.
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
    r2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));

    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighShelf (sampleRate, 1681.97f, 0.7072f, 1.5848932f);
    std::copy_n (coefficients->getRawCoefficients(), 5, c);
    reset();
}

void LevelFollower::reset()
{
    std::fill (std::begin (s1), std::end (s1), 0.0f);
    std::fill (std::begin (s2), std::end (s2), 0.0f);
    std::fill (std::begin (z1), std::end (z1), 0.0f);
    std::fill (std::begin (z2), std::end (z2), 0.0f);
    fastMean = fastSpan = slowMean = slowSpan = acc = 0.0;
    count = 0;
}

void LevelFollower::completeBlock() noexcept
{
    const double meanSquare = acc / blockSize;
    acc = 0.0;
    count = 0;
    takeBlock (meanSquare);
    if (weighted)
    {
        // Denormal protection, once per block.
        for (float* v : { s1, s2, z1, z2 })
        {
            snapToZero (v[0]);
            snapToZero (v[1]);
        }
    }
}

void LevelFollower::takeBlock (double ms) noexcept
{
    const bool aboveAbsoluteGate = ms > 1.0e-6;
    // There is no relative gate until the long mean has started, since slowSpan stays 0 until
    // then.
    const bool aboveRelativeGate = slowSpan <= 0.0 || ms > 0.01 * slowMean;
    if (! (aboveAbsoluteGate && aboveRelativeGate))
        return;

    // The span grows by 64 per kept block up to 0.4 s (19200 samples at 48 kHz). The first block
    // sets the mean outright, and later ones move it by 64/span.
    fastSpan = std::min (0.4 * rate, fastSpan + blockSize);
    fastMean += (blockSize / fastSpan) * (ms - fastMean);

    if (fastSpan >= 0.1 * rate && fastMean > 1.0e-6 && (slowSpan <= 0.0 || fastMean > 0.1 * slowMean))
    {
        // The long mean averages the same way up to window·rate samples, e.g. 144000 for 3 s at 48
        // kHz.
        slowSpan = std::min (window * rate, slowSpan + blockSize);
        slowMean += (blockSize / slowSpan) * (fastMean - slowMean);
    }
}
} // namespace bnrl
