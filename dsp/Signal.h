#pragma once

#include <complex>
#include <vector>

namespace bnrl
{
// Sample-domain helpers shared by the generator's stages; all in double precision.
class Signal
{
public:
    using Vec = std::vector<double>;
    using Spectrum = std::vector<std::complex<double>>;

    // Band-limited resampling with a Kaiser-windowed sinc; zero phase, so sample n of the result
    // sits at time n / toRate.
    // Signals of equal length share the kernels, so resample them together.
    static std::vector<Vec> resampled (const std::vector<Vec>& signals, double fromRate, double toRate);

    // y[n] = x(n - delay) for n in [0, length), fractional delays by windowed sinc.
    static Vec delayed (const Vec& x, double delay, size_t length);

    // Fractional index where |x| first reaches a fraction of its peak.
    static double onset (const Vec& x, double fraction = 0.25);

    static Vec convolved (const Vec& a, const Vec& b);
    static double energy (const Vec& x);
    static double peak (const Vec& x);

    // Energy in dB of each 1/3-octave band (centres 1000 x 2^(k/3) Hz) from low to high centre.
    static std::vector<double> thirdOctaveLevels (const Vec& x, double rate, double lowCentre, double highCentre);
    // Centre frequencies of those bands.
    static std::vector<double> thirdOctaveCentres (double lowCentre, double highCentre);

    // In-place radix-2 FFT; size must be a power of two. The inverse is scaled by 1 / size.
    static void fft (Spectrum& a, bool inverse);
};
} // namespace bnrl
