#pragma once

#include <vector>

namespace bnrl
{
// A delay of a fractional number of samples that may glide while it runs, for the interaural
// delay of the binaural path. Kaiser-windowed sinc interpolation over 24 samples from a shared
// table of 1024 fractions: flat within 0.01 dB to 16 kHz at 48 kHz at every fraction, and a
// moving delay is off its line by at most 1/2048 sample, so it glides without zipper noise.
class FractionalDelay
{
public:
    static constexpr int taps = 24;
    // The interpolator looks this many samples ahead, so no delay can be shorter.
    static constexpr int shortestDelay = taps / 2 - 1;

    // Room for delays up to maxDelay samples (not for the audio thread).
    void prepare (float maxDelay);
    void reset() noexcept;

    // Delays n samples in place; sample j is delayed by start + step * (j + 1), kept within
    // shortestDelay and the prepared maximum.
    void process (float* x, int n, float start, float step) noexcept;

    // The interpolator's coefficients for one fraction in [0, 1), oldest input sample first.
    static const float* kernel (float fraction) noexcept;

    // The inner sums, one set per instruction set. A line uses the fastest this processor runs.
    struct Arithmetic
    {
        // out[j] = sum over m of k[m] * in[j + m], for j < n: one kernel for every output.
        void (*steady) (const float* k, const float* in, float* out, int n) noexcept = nullptr;
        // out[j] = sum over m of k[j][m] * in[j][m], for j < n: a kernel and a window per output.
        void (*gliding) (const float* const* k, const float* const* in, float* out, int n) noexcept = nullptr;
    };
    // Every set this processor runs, the portable one first, for checking them against each other.
    static std::vector<Arithmetic> availableArithmetic();
    // Makes this line use the given sums until it is prepared again.
    void use (Arithmetic sums) noexcept { arithmetic = sums; }

private:
    // Writes n input samples to the line; returns the position of the first.
    int take (const float* x, int n) noexcept;
    void steady (int first, float* x, int n, float delay) const noexcept;
    void gliding (int first, float* x, int n, float start, float step) const noexcept;

    const float* kernels = nullptr; // the shared table
    Arithmetic arithmetic;
    std::vector<float> line; // each sample stored twice, size apart, so every window is contiguous
    int size = 0;            // a power of two
    int write = 0;
    float longest = 0.0f;
};
} // namespace bnrl
