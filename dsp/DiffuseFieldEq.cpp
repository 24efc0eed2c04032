/*
 * Designs a minimum-phase FIR in four steps run by design. averagePower takes the weighted mean
 * power spectrum of the responses, and thirdOctaveSmoothed averages each bin over about a third of
 * an octave. inverseDb turns that into a correction in dB, centred and limited to the band.
 * minimumPhase builds the filter from it through the cepstrum and fades its tail. responses and
 * weights must have the same size, and each pointer must be valid.
 */
#include "dsp/DiffuseFieldEq.h"

#include <algorithm>
#include <cmath>

namespace bnrl
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

std::vector<double> DiffuseFieldEq::averagePower (const std::vector<const Signal::Vec*>& responses,
                                                  const std::vector<double>& weights, int fftSize)
{
    // For example, fftSize 4096 gives bins 0 to 2048, 2049 in all.
    const auto bins = (size_t) fftSize / 2 + 1;
    std::vector<double> power (bins, 0.0);
    double total = 0.0;
    Signal::Spectrum spectrum ((size_t) fftSize);
    for (size_t r = 0; r < responses.size(); ++r)
    {
        std::fill (spectrum.begin(), spectrum.end(), std::complex<double> {});
        const auto& x = *responses[r];
        // Each response is zero-padded or truncated to fftSize.
        for (size_t n = 0; n < x.size() && n < spectrum.size(); ++n)
            spectrum[n] = x[n];
        Signal::fft (spectrum, false);
        for (size_t k = 0; k < bins; ++k)
            power[k] += weights[r] * std::norm (spectrum[k]);
        total += weights[r];
    }
    // Dividing by the total weight makes this a weighted mean, so the level does not grow with the
    // number of responses.
    for (auto& p : power)
        p /= total;
    return power;
}

std::vector<double> DiffuseFieldEq::thirdOctaveSmoothed (const std::vector<double>& power)
{
    // 2^(1/6) is about 1.122. For k = 100 the band runs from floor(89.1) = 89 to ceil(112.2) =
    // 113, so 25 bins are averaged.
    const auto edge = std::pow (2.0, 1.0 / 6.0);
    std::vector<double> smoothed (power.size());
    for (size_t k = 0; k < power.size(); ++k)
    {
        // DC is excluded from every band except its own. For k = 0, lo is 1 and hi is 0, so the
        // loop covers only bin 0. For k = 1 it covers bins 1 and 2.
        const auto lo = std::max<size_t> (1, (size_t) std::floor ((double) k / edge));
        const auto hi = std::min (power.size() - 1, (size_t) std::ceil ((double) k * edge));
        double sum = 0.0;
        size_t count = 0;
        for (auto j = std::min (lo, k); j <= std::max (hi, k); ++j, ++count)
            sum += power[j];
        smoothed[k] = sum / (double) count;
    }
    return smoothed;
}

std::vector<double> DiffuseFieldEq::inverseDb (const std::vector<double>& power, const Settings& settings)
{
    // With the defaults, binHz is 48000 / 4096 ≈ 11.72, so the band runs from bin lround(12.8) =
    // 13 to bin lround(1365.3) = 1365.
    const auto binHz = settings.rate / settings.fftSize;
    const auto binOf = [binHz] (double hz) { return (size_t) std::lround (hz / binHz); };
    const auto lo = binOf (settings.lowEdge), hi = binOf (settings.highEdge);

    std::vector<double> gain (power.size());
    for (size_t k = 0; k < power.size(); ++k)
    {
        // Bins outside the band copy the gain at the nearest band edge, so the correction is flat
        // beyond it.
        const auto j = std::clamp (k, lo, hi);
        // The 1e-20 floor keeps the log finite, capping the boost at 200 dB before the clamp.
        gain[k] = -10.0 * std::log10 (std::max (power[j], 1e-20));
    }

    // Centre the correction on its log-frequency mean over the band, then limit it.
    double sum = 0.0, weight = 0.0;
    for (auto k = lo; k <= hi; ++k)
    {
        // Weighting by 1/k gives each octave equal say, since an octave higher up spans more bins.
        sum += gain[k] / (double) k;
        weight += 1.0 / (double) k;
    }
    const auto mean = sum / weight;
    for (auto& g : gain)
        g = std::clamp (g - mean, -settings.rangeDb, settings.rangeDb);
    return gain;
}

Signal::Vec DiffuseFieldEq::minimumPhase (const std::vector<double>& gainDb, const Settings& settings)
{
    // Real cepstrum of the log magnitude, folded onto positive quefrencies.
    const auto n = (size_t) settings.fftSize;
    Signal::Spectrum cepstrum (n);
    for (size_t k = 0; k < n; ++k)
    {
        // Mirroring makes the log magnitude real and even over all n bins; gainDb needs n / 2 + 1
        // entries.
        const auto bin = k <= n / 2 ? k : n - k;
        // Converts dB to a natural-log amplitude: ln(10) / 20 per dB.
        cepstrum[k] = gainDb[bin] * std::log (10.0) / 20.0;
    }
    Signal::fft (cepstrum, true);
    for (size_t k = 1; k < n / 2; ++k)
    {
        // Doubling positive quefrencies and zeroing negative ones, while keeping 0 and n / 2,
        // makes the log spectrum that of a minimum-phase response.
        cepstrum[k] = 2.0 * cepstrum[k].real();
        cepstrum[n - k] = 0.0;
    }
    cepstrum[0] = cepstrum[0].real();
    cepstrum[n / 2] = cepstrum[n / 2].real();
    Signal::fft (cepstrum, false);
    // The exponential turns the folded log spectrum back into a complex spectrum.
    for (auto& c : cepstrum)
        c = std::exp (c);
    Signal::fft (cepstrum, true);

    Signal::Vec fir ((size_t) settings.taps);
    // The last quarter of the taps fades out on a raised cosine. With taps 256, fade is 64: tap
    // 191 keeps weight 1 and tap 255 gets weight 0.
    const auto fade = settings.taps / 4;
    for (int i = 0; i < settings.taps; ++i)
    {
        const auto fromEnd = settings.taps - 1 - i;
        const auto window = fromEnd >= fade ? 1.0 : 0.5 - 0.5 * std::cos (pi * (double) fromEnd / fade);
        fir[(size_t) i] = cepstrum[(size_t) i].real() * window;
    }
    return fir;
}

Signal::Vec DiffuseFieldEq::design (const std::vector<const Signal::Vec*>& responses,
                                    const std::vector<double>& weights, const Settings& settings)
{
    const auto power = thirdOctaveSmoothed (averagePower (responses, weights, settings.fftSize));
    return minimumPhase (inverseDb (power, settings), settings);
}
} // namespace bnrl
