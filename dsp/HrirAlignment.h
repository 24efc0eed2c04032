#pragma once

#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace bnrl
{
// Splits head-related impulse responses into when they arrive and what they sound like, so that
// responses of neighbouring directions can be blended without comb filtering: each is moved to a
// common arrival, blended, and the blended arrival is put back as a delay.
// Plain standard C++ in double precision, shared by the data-set generator and the bank.
class HrirAlignment
{
public:
    using Vec = std::vector<double>;

    struct Settings
    {
        double rate = 48000.0;
        // The arrival is judged on the band below this (with a raised-cosine edge up to twice it),
        // where a response is strong and simple even at the far ear.
        double bandEdge = 3000.0;
    };

    // Arrival time in samples (to a fraction of a sample): the lag at which the response best
    // matches its own minimum-phase version in the low band, i.e. its excess delay. Unlike an
    // onset threshold it does not jump when a weak, spread-out response (the far ear at the
    // sides) crosses the threshold on a different lobe.
    static double arrival (const Vec& h, const Settings& settings);
    // The arrivals of two responses of one length, found together (two real signals share each
    // complex transform): the same as two calls of arrival() to within rounding.
    static std::pair<double, double> arrivals (const Vec& a, const Vec& b, const Settings& settings);

    // How much later `a` arrives than `b`, at most maxLag samples either way, to a fraction of a
    // sample: the peak of their cross-correlation. For responses of nearby directions, which
    // differ little, this is far steadier than the arrival of either.
    static double lag (const Vec& a, const Vec& b, int maxLag);

    struct RingMember
    {
        int index = 0;        // into the list of responses
        double azimuth = 0.0; // degrees
    };

    struct Link
    {
        int a = 0, b = 0;
        double weight = 1.0;
    };

    // Neighbouring directions of a set measured on rings (ascending elevation, members by
    // ascending azimuth): next members on a ring, and, weighing less because they lie further
    // apart, each member's nearest on the next ring.
    static std::vector<Link> neighbourPairs (const std::vector<std::vector<RingMember>>& rings);

    // Arrivals of a whole set that agree with each other: the least-squares fit to the lags
    // between neighbours, held loosely to each response's own arrival. Where a weak response's
    // own arrival jumps from one neighbour to the next, its neighbours' lags carry it across, so
    // blending neighbours never mixes responses that are out of line.
    static Vec consistentArrivals (const std::vector<const Vec*>& responses,
                                   const std::vector<Link>& neighbours, const Settings& settings);

    // y[n] = x(n - delay) for n in [0, length), fractional delays by a Kaiser-windowed sinc.
    static Vec shifted (const Vec& x, double delay, size_t length);

    // Weighted sum of responses, each first moved from its own arrival to the weighted mean
    // arrival. Weights should add up to 1.
    static Vec blended (const std::vector<const Vec*>& responses, const std::vector<double>& arrivals,
                        const std::vector<double>& weights, size_t length);

    // Minimum-phase response with the same magnitude spectrum (real cepstrum), fftSize samples.
    static Vec minimumPhase (const Vec& h, int fftSize);

    // Kaiser-windowed sinc (beta 8.6) of the given cutoff (1 = Nyquist), zero beyond halfWidth.
    static double kaiserSinc (double t, double cutoff, double halfWidth);
    static constexpr double sincHalfWidth = 32.0;

    // In-place radix-2 FFT; size must be a power of two. The inverse is scaled by 1 / size.
    static void fft (std::vector<std::complex<double>>& a, bool inverse);

private:
    static int fftSizeFor (size_t length);
    static std::vector<std::complex<double>> spectrumOf (const Vec& h, size_t fftSize);
    static Vec minimumPhaseOf (std::vector<std::complex<double>> spectrum);
    // x: the spectrum of the first response, at the transform size used for both.
    static double bestLag (std::vector<std::complex<double>> x, const Vec& b, const Settings& settings, int lowest,
                           int highest);
    // Lag in [lowest, highest] where the circular correlation at(lag) peaks, to a fraction of a sample.
    template <typename Correlation>
    static double peakLag (Correlation at, int lowest, int highest);
};
} // namespace bnrl
