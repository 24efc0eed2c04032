/*
 * Delays each channel by a fixed whole number of samples, using one linear buffer per channel that
 * holds delay samples of history followed by room for one block.
 */
#include "dsp/SampleDelay.h"

#include <algorithm>
#include <cstring>

namespace bnrl
{
void SampleDelay::prepare (int delaySamples, int maxBlock, int channels)
{
    delay = std::max (0, delaySamples);
    lines.assign ((size_t) std::max (0, channels), std::vector<float> ((size_t) (delay + std::max (1, maxBlock)), 0.0f));
}

void SampleDelay::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
}

void SampleDelay::process (int channel, const float* in, float* out, int n) noexcept
{
    float* line = lines[(size_t) channel].data();
    // Example with delay 3 and n 4: the input goes to 3..6, out takes 0..3 (three old samples and
    // in[0]), and 4..6 move down to 0..2. Input is copied in before out is written, so in may
    // equal out.
    std::memmove (line + delay, in, sizeof (float) * (size_t) n);
    std::memmove (out, line, sizeof (float) * (size_t) n);
    std::memmove (line, line + n, sizeof (float) * (size_t) delay);
}
} // namespace bnrl
