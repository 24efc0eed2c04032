#include "dsp/LevelFollower.h"

#include <cmath>

namespace bnrl
{
void LevelFollower::prepare (double sampleRate, double windowSeconds, bool kWeighted)
{
    rate = sampleRate;
    window = windowSeconds;
    weighted = kWeighted;

    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPass.setResonance (0.5003f);
    highPass.prepare ({ sampleRate, 512, 2 });
    highPass.setCutoffFrequency (38.135f);

    auto shelf = juce::dsp::IIR::Coefficients<float>::makeHighShelf (sampleRate, 1681.97f, 0.7072f, 1.5848932f);
    shelfL.coefficients = shelf;
    shelfR.coefficients = shelf;
    reset();
}

void LevelFollower::reset()
{
    highPass.reset();
    shelfL.reset();
    shelfR.reset();
    fastMean = fastSpan = slowMean = slowSpan = acc = 0.0;
    count = 0;
}

bool LevelFollower::push (float left, float right) noexcept
{
    if (weighted)
    {
        left = shelfL.processSample (highPass.processSample (0, left));
        right = shelfR.processSample (highPass.processSample (1, right));
    }
    acc += 0.5 * ((double) left * left + (double) right * right);
    if (++count < (uint32_t) blockSize)
        return false;

    const double meanSquare = acc / blockSize;
    acc = 0.0;
    count = 0;
    takeBlock (meanSquare);
    if (weighted)
        flushFilterStates();
    return true;
}

void LevelFollower::takeBlock (double ms) noexcept
{
    const bool aboveAbsoluteGate = ms > 1.0e-6;
    const bool aboveRelativeGate = slowSpan <= 0.0 || ms > 0.01 * slowMean;
    if (! (aboveAbsoluteGate && aboveRelativeGate))
        return;

    fastSpan = std::min (0.4 * rate, fastSpan + blockSize);
    fastMean += (blockSize / fastSpan) * (ms - fastMean);

    if (fastSpan >= 0.1 * rate && fastMean > 1.0e-6 && (slowSpan <= 0.0 || fastMean > 0.1 * slowMean))
    {
        slowSpan = std::min (window * rate, slowSpan + blockSize);
        slowMean += (blockSize / slowSpan) * (fastMean - slowMean);
    }
}

void LevelFollower::flushFilterStates() noexcept
{
    highPass.snapToZero();
    shelfL.snapToZero();
    shelfR.snapToZero();
}
} // namespace bnrl
