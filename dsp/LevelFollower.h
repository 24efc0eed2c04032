#pragma once

#include <juce_dsp/juce_dsp.h>
#include <cstdint>

namespace bnrl
{
// Gated, K-weighted loudness follower: a short mean (up to 0.4 s) feeds a long mean (up to
// the window). Quiet blocks and blocks far below the running loudness leave both untouched.
class LevelFollower
{
public:
    static constexpr int blockSize = 64;

    void prepare (double sampleRate, double windowSeconds, bool kWeighted);
    void reset();

    // Feeds one stereo sample; true when it completed a 64-sample block.
    bool push (float left, float right) noexcept;

    double loudness() const noexcept { return slowMean; }
    double span() const noexcept { return slowSpan; }

private:
    void takeBlock (double meanSquare) noexcept;
    void flushFilterStates() noexcept;

    double rate = 48000.0;
    double window = 3.0;
    bool weighted = true;

    juce::dsp::StateVariableTPTFilter<float> highPass;
    juce::dsp::IIR::Filter<float> shelfL, shelfR;

    double fastMean = 0.0, fastSpan = 0.0;
    double slowMean = 0.0, slowSpan = 0.0;
    double acc = 0.0;
    uint32_t count = 0;
};
} // namespace bnrl
