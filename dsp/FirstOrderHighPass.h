#pragma once

namespace bnrl
{
// A first-order topology-preserving high-pass for up to two channels, with the arithmetic of
// JUCE's FirstOrderTPTFilter, kept inline because it runs several times per sample.
class FirstOrderHighPass
{
public:
    void prepare (double sampleRate, float cutoffHz) noexcept;
    void reset() noexcept { state[0] = state[1] = 0.0f; }

    float process (int channel, float x) noexcept
    {
        float& s = state[channel];
        const float v = gain * (x - s);
        const float y = v + s;
        s = y + v;
        return x - y;
    }

    // Denormal protection: states of magnitude 1e-8 or less become 0.
    void snapToZero() noexcept;

private:
    float gain = 0.0f;
    float state[2] {};
};
} // namespace bnrl
