#pragma once

#include <vector>

namespace bnrl
{
// The left- and right-ear filters of one virtual speaker. Both ears hear the same input, so
// they share one linear history; each call adds the filtered input to the two outputs.
// The coefficients are borrowed from a prepared set that outlives every use.
class FirPair
{
public:
    // Longest stretch one call may process.
    static constexpr int maxRun = 32;

    // out[i] += sum over k of h[k] * x[i - k], for both ears; x points at the first new sample
    // and the taps - 1 samples before it are the history. May read up to 31 samples past x + n.
    using Kernel = void (*) (const float* left, const float* right, int taps, const float* x, int n,
                             float* outL, float* outR);

    // Sizes the history for filters of up to maxTaps taps (not for the audio thread).
    void prepare (int maxTaps);
    // Points the filters at new taps and clears the history.
    void assign (const float* left, const float* right, int taps) noexcept;
    void clear() noexcept;
    // Runs n (at most maxRun) samples of input through both ears, adding to outL and outR.
    void process (const float* in, int n, float* outL, float* outR) noexcept;

    // The fastest kernel this processor runs, chosen once at start-up.
    static Kernel bestKernel() noexcept;
    // The plain direct form, one accumulator per output; the reference the others must match.
    static void directForm (const float* left, const float* right, int taps, const float* x, int n,
                            float* outL, float* outR) noexcept;
    // Every kernel this processor can run, for checking them against each other.
    static std::vector<Kernel> availableKernels();

private:
    std::vector<float> history;
    const float* tapsL = nullptr;
    const float* tapsR = nullptr;
    int taps = 0;
    int capacity = 0;  // samples the history can take before it slides back
    int writePos = 0;  // index of the next new sample
};
} // namespace bnrl
