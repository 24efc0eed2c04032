#pragma once

#include <vector>

namespace bnrl
{
// In-place radix-2 complex FFT on separate real and imaginary arrays, with the twiddles of every
// stage laid out contiguously. The inverse is not scaled.
class Fft
{
public:
    // Size 2^order (not for the audio thread).
    void prepare (int order);
    int size() const noexcept { return n; }

    void forward (float* re, float* im) const noexcept { run (re, im, -1.0f); }
    void inverse (float* re, float* im) const noexcept { run (re, im, 1.0f); }

private:
    void run (float* re, float* im, float sign) const noexcept;

    int n = 0;
    std::vector<int> swaps;            // index pairs of the bit-reversal permutation
    std::vector<float> cosT, sinT;     // stage of half length h starts at h - 1: cos, sin of pi j / h
};
} // namespace bnrl
