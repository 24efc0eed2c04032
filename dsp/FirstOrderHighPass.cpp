/*
 * Derives the coefficient from the cutoff and clears both states. snapToZero flushes states that
 * have become tiny.
 */
#include "dsp/FirstOrderHighPass.h"

#include <cmath>

namespace bnrl
{
void FirstOrderHighPass::prepare (double sampleRate, float cutoffHz) noexcept
{
    // For example, a cutoff of a quarter of the rate gives g = tan(pi / 4) = 1, so gain = 0.5.
    const auto g = static_cast<float> (std::tan (3.14159265358979323846 * cutoffHz / sampleRate));
    gain = g / (1 + g);
    reset();
}

void FirstOrderHighPass::snapToZero() noexcept
{
    // The negated test also zeroes a NaN state.
    for (float& s : state)
        if (! (s < -1.0e-8f || s > 1.0e-8f))
            s = 0.0f;
}
} // namespace bnrl
