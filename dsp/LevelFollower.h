#pragma once

#include <cstdint>

namespace bnrl
{
// Gated, K-weighted loudness follower: a short mean (up to 0.4 s) feeds a long mean (up to
// the window). Quiet blocks and blocks far below the running loudness leave both untouched.
// The K-weighting is a TPT state-variable high-pass (38.135 Hz, resonance 0.5003) followed by
// a +4 dB high shelf at 1681.97 Hz, computed inline here as JUCE's filters compute them.
class LevelFollower
{
public:
    static constexpr int blockSize = 64;

    void prepare (double sampleRate, double windowSeconds, bool kWeighted);
    void reset();

    // Feeds one stereo sample; true when it completed a 64-sample block.
    bool push (float left, float right) noexcept
    {
        if (weighted)
        {
            left = shelf (0, highPass (0, left));
            right = shelf (1, highPass (1, right));
        }
        acc += 0.5 * ((double) left * left + (double) right * right);
        if (++count < (uint32_t) blockSize)
            return false;
        completeBlock();
        return true;
    }

    // The same sample on both channels: both filter states stay identical, so one is run and
    // copied to the other, and the power is the sample's own square.
    bool pushBoth (float x) noexcept
    {
        if (weighted)
        {
            x = shelf (0, highPass (0, x));
            s1[1] = s1[0];
            s2[1] = s2[0];
            z1[1] = z1[0];
            z2[1] = z2[0];
        }
        acc += (double) x * x;
        if (++count < (uint32_t) blockSize)
            return false;
        completeBlock();
        return true;
    }

    double loudness() const noexcept { return slowMean; }
    double span() const noexcept { return slowSpan; }

private:
    float highPass (int ch, float x) noexcept
    {
        const float y = h * (x - s1[ch] * (g + r2) - s2[ch]);
        const float band = y * g + s1[ch];
        s1[ch] = y * g + band;
        const float low = band * g + s2[ch];
        s2[ch] = band * g + low;
        return y;
    }

    float shelf (int ch, float x) noexcept
    {
        const float y = c[0] * x + z1[ch];
        z1[ch] = c[1] * x - c[3] * y + z2[ch];
        z2[ch] = c[2] * x - c[4] * y;
        return y;
    }

    void completeBlock() noexcept;
    void takeBlock (double meanSquare) noexcept;

    double rate = 48000.0;
    double window = 3.0;
    bool weighted = true;

    float g = 0.0f, r2 = 0.0f, h = 0.0f;   // high-pass
    float s1[2] {}, s2[2] {};
    float c[5] {};                          // shelf b0, b1, b2, a1, a2
    float z1[2] {}, z2[2] {};

    double fastMean = 0.0, fastSpan = 0.0;
    double slowMean = 0.0, slowSpan = 0.0;
    double acc = 0.0;
    uint32_t count = 0;
};
} // namespace bnrl
