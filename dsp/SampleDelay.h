#pragma once

#include <vector>

namespace bnrl
{
// An exact whole-sample delay of a fixed length, run a block at a time.
class SampleDelay
{
public:
    // Not for the audio thread.
    void prepare (int delaySamples, int maxBlock, int channels);
    void reset() noexcept;
    // n (at most maxBlock) samples; in and out may be the same.
    void process (int channel, const float* in, float* out, int n) noexcept;

private:
    int delay = 0;
    std::vector<std::vector<float>> lines; // delay samples of history, then room for one block
};
} // namespace bnrl
