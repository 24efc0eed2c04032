/*
 * Converts the settings for process: threshold from dB to linear, ratio to its inverse, and each
 * time to the one-pole coefficient exp(−2π·1000/(rate·ms)).
 */
#include "dsp/PeakLimiter.h"

#include <cmath>

namespace bnrl
{
namespace
{
float coefficient (double expFactor, float timeMs)
{
    // 10 ms at 48 kHz gives about 0.987. Under 1 µs gives 0, so the level follows the input at
    // once.
    return timeMs < 1.0e-3f ? 0.0f : static_cast<float> (std::exp (expFactor / timeMs));
}
} // namespace

void PeakLimiter::prepare (double sampleRate, float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept
{
    threshold = thresholdDb > -200.0f ? std::pow (10.0f, thresholdDb * 0.05f) : 0.0f;
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    const double expFactor = -2.0 * 3.14159265358979323846 * 1000.0 / sampleRate;
    attack = coefficient (expFactor, attackMs);
    release = coefficient (expFactor, releaseMs);
    reset();
}

} // namespace bnrl
