/*
 * Implements the double-precision helpers. The fractional shift, the windowed-sinc kernel and the
 * FFT come from HrirAlignment, while resampling, onset finding, direct convolution and
 * third-octave levels are done here.
 */
#include "dsp/Signal.h"

#include "dsp/HrirAlignment.h"

#include <algorithm>
#include <cmath>

namespace bnrl
{
namespace
{
constexpr double sincHalfWidth = HrirAlignment::sincHalfWidth;
} // namespace

std::vector<Signal::Vec> Signal::resampled (const std::vector<Vec>& signals, double fromRate, double toRate)
{
    if (signals.empty())
        return {};
    const auto size = (int) signals.front().size();
    // From 96 kHz to 48 kHz: step 2 and cutoff 0.5, so the kernel passes only the new band, and
    // the half width in input samples doubles.
    const auto step = fromRate / toRate;
    const auto cutoff = std::min (1.0, toRate / fromRate);
    const auto halfWidth = sincHalfWidth / cutoff;
    // A 1000-sample input at step 2 gives 500 outputs. Every signal is taken to be as long as the
    // first.
    const auto length = (size_t) std::ceil ((double) size / step);
    std::vector<Vec> out (signals.size(), Vec (length, 0.0));
    std::vector<double> kernel;
    for (size_t n = 0; n < length; ++n)
    {
        const auto t = (double) n * step;
        // Taps that would fall before the start or past the end are left out, as if the signal
        // were zero there.
        const auto first = std::max (0, (int) std::ceil (t - halfWidth));
        const auto last = std::min (size - 1, (int) std::floor (t + halfWidth));
        // The kernel depends only on n, so it is built once per output sample and applied to every
        // signal.
        kernel.clear();
        for (int k = first; k <= last; ++k)
            kernel.push_back (HrirAlignment::kaiserSinc (t - k, cutoff, halfWidth));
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

Signal::Vec Signal::delayed (const Vec& x, double delay, size_t length)
{
    return HrirAlignment::shifted (x, delay, length);
}

double Signal::onset (const Vec& x, double fraction)
{
    // A silent signal gives a zero threshold, so no sample qualifies and the result is 0.
    const auto threshold = fraction * peak (x);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto v = std::abs (x[n]);
        if (v >= threshold && threshold > 0.0)
        {
            if (n == 0)
                return 0.0;
            const auto before = std::abs (x[n - 1]);
            // Interpolates linearly between the last sample below the threshold and the first at
            // or above it. For example, before 0.1, v 0.5 and threshold 0.25 give n - 1 + 0.375.
            // Here v always exceeds before, so the division is never by zero.
            return (double) (n - 1) + (threshold - before) / (v - before);
        }
    }
    return 0.0;
}

Signal::Vec Signal::convolved (const Vec& a, const Vec& b)
{
    if (a.empty() || b.empty())
        return {};
    // Direct form with a.size() * b.size() multiplications; the result has a.size() + b.size() - 1
    // samples.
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

void Signal::fft (Spectrum& a, bool inverse)
{
    HrirAlignment::fft (a, inverse);
}

std::vector<double> Signal::thirdOctaveCentres (double lowCentre, double highCentre)
{
    std::vector<double> centres;
    // k from -30 to 15 spans about 1 Hz to 32 kHz; k = 3 gives 2000 Hz. A 1% margin on each bound
    // absorbs rounding of the centres.
    for (int k = -30; k <= 15; ++k)
    {
        const auto c = 1000.0 * std::pow (2.0, k / 3.0);
        if (c >= lowCentre * 0.99 && c <= highCentre * 1.01)
            centres.push_back (c);
    }
    return centres;
}

std::vector<double> Signal::thirdOctaveLevels (const Vec& x, double rate, double lowCentre, double highCentre)
{
    // Only the first 8192 samples are analysed, zero-padded if shorter. At 48 kHz the bins are
    // about 5.9 Hz apart.
    const size_t n = 8192;
    Spectrum spectrum (n);
    for (size_t i = 0; i < x.size() && i < n; ++i)
        spectrum[i] = x[i];
    fft (spectrum, false);
    std::vector<double> levels;
    for (auto c : thirdOctaveCentres (lowCentre, highCentre))
    {
        // Band edges lie a sixth of an octave either side of the centre.
        const auto lo = c * std::pow (2.0, -1.0 / 6.0), hi = c * std::pow (2.0, 1.0 / 6.0);
        // The tiny floor makes a band with no energy read -300 dB rather than minus infinity.
        double sum = 1.0e-30;
        for (size_t k = 1; k < n / 2; ++k)
        {
            const auto f = (double) k * rate / (double) n;
            if (f >= lo && f < hi)
                sum += std::norm (spectrum[k]);
        }
        levels.push_back (10.0 * std::log10 (sum));
    }
    return levels;
}
} // namespace bnrl
