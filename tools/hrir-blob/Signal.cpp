/*
 * Provides sample-level signal helpers: band-limited resampling and fractional delays built on one
 * Kaiser-windowed sinc, onset finding, direct convolution, energy and peak measures, and an
 * in-place radix-2 FFT. The resampler and the delay share windowedSinc and its half-width
 * constant, so their kernels have the same window shape and number of zero crossings.
 */
#include "Signal.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double kaiserBeta = 8.6;
constexpr double sincHalfWidth = 32.0;

// Power series of the zeroth-order modified Bessel function: each term is the previous one times
// (x/2k)², summed over a fixed 39 terms.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace

// Kaiser-windowed sinc at an offset of t samples, and zero at |t| >= halfWidth. cutoff scales both
// the frequency and the height, so the kernel's gain stays near one at any cutoff. The small-x
// branch avoids 0/0 at t = 0, where the result is cutoff times a window of 1.
double Signal::windowedSinc (double t, double cutoff, double halfWidth)
{
    if (std::abs (t) >= halfWidth)
        return 0.0;
    const auto r = t / halfWidth;
    const auto window = besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / besselI0 (kaiserBeta);
    const auto x = pi * cutoff * t;
    const auto sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (x) / x;
    return cutoff * sinc * window;
}

// Output sample n sits at input time n·step and sums the inputs within halfWidth of it. When
// downsampling, cutoff drops below 1 and halfWidth grows to keep 32 zero crossings; for example,
// 96 kHz to 48 kHz gives step 2, cutoff 0.5 and halfWidth 64 input samples. One kernel per output
// sample serves every signal, so each signal is read to the front signal's length.
std::vector<Signal::Vec> Signal::resampled (const std::vector<Vec>& signals, double fromRate, double toRate)
{
    if (signals.empty())
        return {};
    const auto size = (int) signals.front().size();
    const auto step = fromRate / toRate;
    const auto cutoff = std::min (1.0, toRate / fromRate);
    const auto halfWidth = sincHalfWidth / cutoff;
    const auto length = (size_t) std::ceil ((double) size / step);
    std::vector<Vec> out (signals.size(), Vec (length, 0.0));
    std::vector<double> kernel;
    for (size_t n = 0; n < length; ++n)
    {
        const auto t = (double) n * step;
        // Clamping to existing input treats samples outside the signal as zero.
        const auto first = std::max (0, (int) std::ceil (t - halfWidth));
        const auto last = std::min (size - 1, (int) std::floor (t + halfWidth));
        kernel.clear();
        for (int k = first; k <= last; ++k)
            kernel.push_back (windowedSinc (t - k, cutoff, halfWidth));
        for (size_t s = 0; s < signals.size(); ++s)
        {
            double sum = 0.0;
            for (int k = first; k <= last; ++k)
                sum += signals[s][(size_t) k] * kernel[(size_t) (k - first)];
            out[s][n] = sum;
        }
    }
    return out;
}

// Shifts x later by delay samples into a zero-filled buffer of the given length. Near-whole delays
// take a plain shift; otherwise a 64-tap kernel at the fraction is applied. For example, delay
// 10.25 gives whole 10 and frac 0.25, and y[n] sums x[n − 10 − j] times windowedSinc(j − 0.25) for
// j from -31 to 32.
Signal::Vec Signal::delayed (const Vec& x, double delay, size_t length)
{
    Vec y (length, 0.0);
    const auto whole = std::floor (delay);
    const auto frac = delay - whole;
    // A fraction just under 1 rounds up through llround, so 9.9999999995 shifts by 10.
    if (frac < 1e-9 || frac > 1.0 - 1e-9)
    {
        const auto shift = (long) std::llround (delay);
        for (size_t n = 0; n < length; ++n)
        {
            const auto k = (long) n - shift;
            if (k >= 0 && k < (long) x.size())
                y[n] = x[(size_t) k];
        }
        return y;
    }

    // The kernel depends only on the fraction, so build it once.
    const auto half = (int) sincHalfWidth;
    std::vector<double> kernel ((size_t) (2 * half));
    for (int j = -half + 1; j <= half; ++j)
        kernel[(size_t) (j + half - 1)] = windowedSinc ((double) j - frac, 1.0, sincHalfWidth);
    const auto base = (long) whole;
    for (size_t n = 0; n < length; ++n)
    {
        double sum = 0.0;
        for (int j = -half + 1; j <= half; ++j)
        {
            const auto k = (long) n - base - j;
            if (k >= 0 && k < (long) x.size())
                sum += x[(size_t) k] * kernel[(size_t) (j + half - 1)];
        }
        y[n] = sum;
    }
    return y;
}

// Returns the fractional index where |x| first reaches the given fraction of the peak,
// interpolated linearly from the previous sample. For example, with threshold 0.25, |x| of 0.1 at
// n = 4 and 0.5 at n = 5 gives 4 + 0.15/0.4 = 4.375. An empty or all-zero signal, or a crossing at
// sample 0, gives 0.
double Signal::onset (const Vec& x, double fraction)
{
    const auto threshold = fraction * peak (x);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto v = std::abs (x[n]);
        if (v >= threshold && threshold > 0.0)
        {
            if (n == 0)
                return 0.0;
            const auto before = std::abs (x[n - 1]);
            return (double) (n - 1) + (threshold - before) / (v - before);
        }
    }
    return 0.0;
}

// Full linear convolution by direct double loop, with length a + b − 1.
Signal::Vec Signal::convolved (const Vec& a, const Vec& b)
{
    if (a.empty() || b.empty())
        return {};
    Vec y (a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            y[i + j] += a[i] * b[j];
    return y;
}

double Signal::energy (const Vec& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += v * v;
    return sum;
}

double Signal::peak (const Vec& x)
{
    double best = 0.0;
    for (auto v : x)
        best = std::max (best, std::abs (v));
    return best;
}

// Iterative radix-2 transform, so the size must be a power of two. The forward transform uses the
// negative exponent; the inverse uses the positive one and divides by n, so the inverse of the
// forward transform returns the input.
void Signal::fft (Spectrum& a, bool inverse)
{
    const auto n = a.size();
    // j tracks the bit-reversal of i by adding one from the top bit down, and swapping only when i
    // < j exchanges each pair once.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto angle = 2.0 * pi / (double) len * (inverse ? 1.0 : -1.0);
        for (size_t i = 0; i < n; i += len)
        {
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> w (std::cos (angle * (double) k), std::sin (angle * (double) k));
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse)
        for (auto& v : a)
            v /= (double) n;
}
