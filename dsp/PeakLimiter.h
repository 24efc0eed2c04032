#pragma once

#include <cmath>

namespace bnrl
{
// The output limiter: a peak-following compressor with JUCE's Compressor arithmetic (threshold
// in dB, ratio, attack and release in ms), kept inline for two channels because it runs for every
// output sample.
class PeakLimiter
{
public:
    void prepare (double sampleRate, float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;
    void reset() noexcept { level[0] = level[1] = 0.0f; }

    float process (int channel, float x) noexcept
    {
        const float rectified = std::abs (x);
        float& y = level[channel];
        const float c = rectified > y ? attack : release;
        y = rectified + c * (y - rectified);
        const float gain = y < threshold ? 1.0f : std::pow (y * thresholdInverse, ratioInverse - 1.0f);
        return gain * x;
    }

private:
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attack = 0.0f, release = 0.0f; // one-pole coefficients of the peak follower
    float level[2] {};
};
} // namespace bnrl
