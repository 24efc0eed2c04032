#include "dsp/HrirAlignment.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace bnrl
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double kaiserBeta = 8.6;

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

// Weight of a frequency bin in the arrival match: 1 below the band edge, a raised-cosine fall to
// 0 at twice the edge.
double bandWeight (double frequency, double edge)
{
    if (frequency <= edge)
        return 1.0;
    if (frequency >= 2.0 * edge)
        return 0.0;
    return 0.5 + 0.5 * std::cos (pi * (frequency - edge) / edge);
}
} // namespace

double HrirAlignment::kaiserSinc (double t, double cutoff, double halfWidth)
{
    if (std::abs (t) >= halfWidth)
        return 0.0;
    const auto r = t / halfWidth;
    static const auto windowScale = besselI0 (kaiserBeta);
    const auto window = besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / windowScale;
    const auto x = pi * cutoff * t;
    const auto sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (x) / x;
    return cutoff * sinc * window;
}

namespace
{
// One block of a stage: top[k] +- w[k] x bottom[k], over separate runs of memory (said so, the
// loop is vectorised).
void butterflies (double* __restrict topRe, double* __restrict topIm, double* __restrict bottomRe,
                  double* __restrict bottomIm, const double* __restrict wr, const double* __restrict wi, size_t half)
{
    for (size_t k = 0; k < half; ++k)
    {
        const auto vr = bottomRe[k] * wr[k] - bottomIm[k] * wi[k];
        const auto vi = bottomRe[k] * wi[k] + bottomIm[k] * wr[k];
        const auto tr = topRe[k], ti = topIm[k];
        topRe[k] = tr + vr;
        topIm[k] = ti + vi;
        bottomRe[k] = tr - vr;
        bottomIm[k] = ti - vi;
    }
}
} // namespace

void HrirAlignment::fft (std::vector<std::complex<double>>& a, bool inverse)
{
    const auto n = a.size();
    // Real and imaginary parts apart, in bit-reversed order, so that each stage's loop runs over
    // plain arrays.
    thread_local std::vector<double> re, im;
    thread_local std::vector<size_t> reversed;
    if (reversed.size() != n)
    {
        reversed.assign (n, 0);
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            reversed[i] = j;
        }
    }
    re.resize (n);
    im.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        const auto& v = a[reversed[i]];
        re[i] = v.real();
        im[i] = v.imag();
    }
    // Twiddles laid out stage by stage (stage of length len at [len / 2 - 1, len - 1)), real
    // and imaginary parts apart, in both directions. Sets are analysed with many transforms of
    // one size, so the tables are kept per thread.
    thread_local size_t tableSize = 0;
    thread_local std::vector<double> twiddleRe, forwardIm, inverseIm;
    if (tableSize != n)
    {
        tableSize = n;
        const auto entries = n >= 2 ? n - 1 : 0;
        twiddleRe.assign (entries, 0.0);
        forwardIm.assign (entries, 0.0);
        inverseIm.assign (entries, 0.0);
        std::vector<std::complex<double>> largest (n / 2);
        for (size_t k = 0; k < n / 2; ++k)
        {
            const auto angle = -2.0 * pi * (double) k / (double) n;
            largest[k] = { std::cos (angle), std::sin (angle) };
        }
        for (size_t len = 2; len <= n; len <<= 1)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto w = largest[k * (n / len)];
                const auto at = len / 2 - 1 + k;
                twiddleRe[at] = w.real();
                forwardIm[at] = w.imag();
                inverseIm[at] = -1.0 * w.imag();
            }
    }
    const auto* tableIm = inverse ? inverseIm.data() : forwardIm.data();
    auto* xr = re.data();
    auto* xi = im.data();
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto half = len / 2;
        const auto* wrs = twiddleRe.data() + (half - 1);
        const auto* wis = tableIm + (half - 1);
        // Written out: the library's complex product checks every result for NaNs. Short stages
        // run twiddle by twiddle, long ones block by block, with the same arithmetic either way.
        const auto butterfly = [xr, xi] (size_t top, size_t bottom, double wr, double wi)
        {
            const auto vr = xr[bottom] * wr - xi[bottom] * wi, vi = xr[bottom] * wi + xi[bottom] * wr;
            const auto ur = xr[top], ui = xi[top];
            xr[top] = ur + vr;
            xi[top] = ui + vi;
            xr[bottom] = ur - vr;
            xi[bottom] = ui - vi;
        };
        if (half < 8)
        {
            for (size_t k = 0; k < half; ++k)
                for (size_t i = 0; i < n; i += len)
                    butterfly (i + k, i + k + half, wrs[k], wis[k]);
        }
        else
        {
            for (size_t i = 0; i < n; i += len)
                butterflies (xr + i, xi + i, xr + i + half, xi + i + half, wrs, wis, half);
        }
    }
    for (size_t i = 0; i < n; ++i)
        a[i] = { re[i], im[i] };
    if (inverse)
        for (auto& v : a)
            v /= (double) n;
}

int HrirAlignment::fftSizeFor (size_t length)
{
    int size = 1024;
    while ((size_t) size < 4 * length)
        size *= 2;
    return size;
}

std::vector<std::complex<double>> HrirAlignment::spectrumOf (const Vec& h, size_t n)
{
    std::vector<std::complex<double>> spectrum (n);
    for (size_t i = 0; i < h.size() && i < n; ++i)
        spectrum[i] = h[i];
    fft (spectrum, false);
    return spectrum;
}

HrirAlignment::Vec HrirAlignment::minimumPhase (const Vec& h, int fftSize)
{
    return minimumPhaseOf (spectrumOf (h, (size_t) fftSize));
}

HrirAlignment::Vec HrirAlignment::minimumPhaseOf (std::vector<std::complex<double>> spectrum)
{
    const auto n = spectrum.size();
    double peak = 0.0;
    for (const auto& v : spectrum)
        peak = std::max (peak, std::abs (v));
    // A floor keeps deep notches from dominating the cepstrum.
    const auto floor = std::max (peak * 1.0e-5, 1.0e-300);
    for (auto& v : spectrum)
        v = std::log (std::max (std::abs (v), floor));
    fft (spectrum, true);

    // Fold the real cepstrum onto positive quefrencies.
    for (size_t i = 1; i < n / 2; ++i)
    {
        spectrum[i] = 2.0 * spectrum[i].real();
        spectrum[n - i] = 0.0;
    }
    spectrum[0] = spectrum[0].real();
    spectrum[n / 2] = spectrum[n / 2].real();
    fft (spectrum, false);
    for (auto& v : spectrum)
        v = std::exp (v);
    fft (spectrum, true);

    Vec out (n);
    for (size_t i = 0; i < n; ++i)
        out[i] = spectrum[i].real();
    return out;
}

// Lag in [lowest, highest] where sum of a[i + lag] * b[i], weighted to the band, peaks; to a
// fraction of a sample by a parabola through the peak and its neighbours.
double HrirAlignment::bestLag (std::vector<std::complex<double>> x, const Vec& b, const Settings& settings,
                               int lowest, int highest)
{
    const auto n = x.size();
    const auto y = spectrumOf (b, n);
    for (size_t k = 0; k < n; ++k)
    {
        const auto bin = std::min (k, n - k);
        const auto w = bandWeight ((double) bin * settings.rate / (double) n, settings.bandEdge);
        x[k] *= std::conj (y[k]) * (w * w);
    }
    fft (x, true);

    const auto at = [&x, n] (int lag) { return x[(size_t) ((lag % (int) n + (int) n) % (int) n)].real(); };
    return peakLag (at, lowest, highest);
}

template <typename Correlation>
double HrirAlignment::peakLag (Correlation at, int lowest, int highest)
{
    int best = lowest;
    for (int k = lowest + 1; k <= highest; ++k)
        if (at (k) > at (best))
            best = k;
    if (best == lowest || best == highest)
        return (double) best;
    const auto left = at (best - 1), centre = at (best), right = at (best + 1);
    const auto curve = left - 2.0 * centre + right;
    const auto offset = curve < 0.0 ? 0.5 * (left - right) / curve : 0.0;
    return (double) best + std::clamp (offset, -0.5, 0.5);
}

double HrirAlignment::arrival (const Vec& h, const Settings& settings)
{
    if (h.empty())
        return 0.0;
    // A response lags its minimum-phase version by its excess delay.
    auto spectrum = spectrumOf (h, (size_t) fftSizeFor (h.size()));
    auto minimum = minimumPhaseOf (spectrum);
    minimum.resize (h.size()); // what is left of it so late is negligible
    return bestLag (std::move (spectrum), minimum, settings, 0, (int) h.size() - 1);
}


namespace
{
using Spectrum = std::vector<std::complex<double>>;

// The spectra of the real signals packed as z = a + ib, taken apart by their symmetry.
void split (const Spectrum& z, Spectrum& a, Spectrum& b)
{
    const auto n = z.size();
    a.resize (n);
    b.resize (n);
    for (size_t k = 0; k < n; ++k)
    {
        const auto m = std::conj (z[(n - k) % n]);
        const auto sum = z[k] + m, difference = z[k] - m;
        a[k] = { 0.5 * sum.real(), 0.5 * sum.imag() };
        b[k] = { 0.5 * difference.imag(), -0.5 * difference.real() };
    }
}

// Log magnitude with a floor that keeps deep notches from dominating the cepstrum.
// x is the spectrum of a real signal as split() leaves it: x[n - k] is exactly the conjugate of
// x[k], so the upper half mirrors the lower.
std::vector<double> logMagnitude (const Spectrum& x)
{
    const auto n = x.size();
    std::vector<double> out (n);
    double peak = 0.0;
    for (size_t k = 0; k <= n / 2; ++k)
    {
        out[k] = std::abs (x[k]);
        peak = std::max (peak, out[k]);
    }
    const auto floor = std::max (peak * 1.0e-5, 1.0e-300);
    for (size_t k = 0; k <= n / 2; ++k)
        out[k] = std::log (std::max (out[k], floor));
    for (size_t k = n / 2 + 1; k < n; ++k)
        out[k] = out[n - k];
    return out;
}

// The real cepstrum folded onto positive quefrencies.
double folded (const std::vector<double>& cepstrum, size_t i)
{
    const auto n = cepstrum.size();
    if (i == 0 || i == n / 2)
        return cepstrum[i];
    return i < n / 2 ? 2.0 * cepstrum[i] : 0.0;
}
} // namespace

std::pair<double, double> HrirAlignment::arrivals (const Vec& a, const Vec& b, const Settings& settings)
{
    if (a.empty() || a.size() != b.size())
        return { arrival (a, settings), arrival (b, settings) };
    const auto length = a.size();
    const auto n = (size_t) fftSizeFor (length);
    Spectrum z (n), spectrumA, spectrumB, work;
    for (size_t i = 0; i < length; ++i)
        z[i] = { a[i], b[i] };
    fft (z, false);
    split (z, spectrumA, spectrumB);

    // Minimum-phase versions, both ears of each step in one transform.
    const auto logA = logMagnitude (spectrumA), logB = logMagnitude (spectrumB);
    for (size_t k = 0; k < n; ++k)
        z[k] = { logA[k], logB[k] };
    fft (z, true);
    std::vector<double> cepA (n), cepB (n);
    for (size_t k = 0; k < n; ++k)
    {
        cepA[k] = z[k].real();
        cepB[k] = z[k].imag();
    }
    for (size_t k = 0; k < n; ++k)
        z[k] = { folded (cepA, k), folded (cepB, k) };
    fft (z, false);
    Spectrum expA, expB;
    split (z, expA, expB);
    // Each half mirrors the other (conjugates), and so do their exponentials.
    for (size_t k = 0; k <= n / 2; ++k)
    {
        const auto ea = std::exp (expA[k]), eb = std::exp (expB[k]);
        z[k] = { ea.real() - eb.imag(), ea.imag() + eb.real() };
        if (k > 0 && k < n / 2)
            z[n - k] = { ea.real() + eb.imag(), -ea.imag() + eb.real() };
    }
    fft (z, true);
    // What is left of them past the response's length is negligible.
    for (size_t k = 0; k < n; ++k)
        z[k] = k < length ? std::complex<double> { z[k].real(), z[k].imag() } : std::complex<double> {};
    fft (z, false);
    Spectrum minA, minB;
    split (z, minA, minB);

    // A response lags its minimum-phase version by its excess delay.
    for (size_t k = 0; k < n; ++k)
    {
        const auto bin = std::min (k, n - k);
        const auto w = bandWeight ((double) bin * settings.rate / (double) n, settings.bandEdge);
        const auto pa = spectrumA[k] * std::conj (minA[k]) * (w * w);
        const auto pb = spectrumB[k] * std::conj (minB[k]) * (w * w);
        z[k] = { pa.real() - pb.imag(), pa.imag() + pb.real() };
    }
    fft (z, true);
    const auto wrap = [n] (int lag) { return (size_t) ((lag % (int) n + (int) n) % (int) n); };
    const auto highest = (int) length - 1;
    return { peakLag ([&] (int lag) { return z[wrap (lag)].real(); }, 0, highest),
             peakLag ([&] (int lag) { return z[wrap (lag)].imag(); }, 0, highest) };
}

double HrirAlignment::lag (const Vec& a, const Vec& b, int maxLag)
{
    // All lags in one pass over b, each summed in the order of n as a lag at a time would.
    const auto lags = (size_t) (2 * maxLag + 1);
    std::vector<double> values (lags, 0.0);
    const auto sizeA = (int) a.size(), sizeB = (int) b.size();
    for (int n = 0; n < sizeB; ++n)
    {
        // Lags k with 0 <= n + k < sizeA.
        const auto lowest = std::max (-maxLag, -n), highest = std::min (maxLag, sizeA - 1 - n);
        const auto bn = b[(size_t) n];
        const auto* an = a.data() + n;
        auto* v = values.data() + maxLag;
        for (int k = lowest; k <= highest; ++k)
            v[k] += an[k] * bn;
    }
    int best = -maxLag;
    auto bestValue = values[0];
    for (int k = -maxLag; k <= maxLag; ++k)
        if (values[(size_t) (k + maxLag)] > bestValue)
        {
            bestValue = values[(size_t) (k + maxLag)];
            best = k;
        }
    if (best == -maxLag || best == maxLag)
        return (double) best;
    const auto left = values[(size_t) (best - 1 + maxLag)], right = values[(size_t) (best + 1 + maxLag)];
    const auto curve = left - 2.0 * bestValue + right;
    const auto offset = curve < 0.0 ? 0.5 * (left - right) / curve : 0.0;
    return (double) best + std::clamp (offset, -0.5, 0.5);
}

std::vector<HrirAlignment::Link> HrirAlignment::neighbourPairs (const std::vector<std::vector<RingMember>>& rings)
{
    constexpr double acrossRings = 0.25;
    std::vector<Link> pairs;
    const auto nearest = [] (const std::vector<RingMember>& ring, double azimuth)
    {
        size_t best = 0;
        double bestDistance = 1.0e9;
        for (size_t i = 0; i < ring.size(); ++i)
        {
            auto d = std::fmod (std::abs (ring[i].azimuth - azimuth), 360.0);
            d = std::min (d, 360.0 - d);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        return ring[best].index;
    };
    for (size_t r = 0; r < rings.size(); ++r)
    {
        const auto& ring = rings[r];
        if (ring.size() > 1)
            for (size_t i = 0; i < ring.size(); ++i)
                pairs.push_back ({ ring[i].index, ring[(i + 1) % ring.size()].index, 1.0 });
        if (r + 1 < rings.size() && ! ring.empty() && ! rings[r + 1].empty())
        {
            for (const auto& m : ring)
                pairs.push_back ({ m.index, nearest (rings[r + 1], m.azimuth), acrossRings });
            for (const auto& m : rings[r + 1])
                pairs.push_back ({ nearest (ring, m.azimuth), m.index, acrossRings });
        }
    }
    return pairs;
}

HrirAlignment::Vec HrirAlignment::consistentArrivals (const std::vector<const Vec*>& responses,
                                                      const std::vector<Link>& neighbours,
                                                      const Settings& settings)
{
    // How loosely each response is held to its own arrival, against 1 for each neighbour.
    constexpr double ownWeight = 0.001;
    constexpr int sweeps = 3000;
    constexpr double overRelaxation = 1.9;
    const auto maxLag = (int) std::ceil (settings.rate * 0.0002); // 0.2 ms between neighbours

    const auto count = responses.size();
    Vec own (count), tau (count);
    for (size_t i = 0; i < count; ++i)
        {
        if (i + 1 < count && responses[i]->size() == responses[i + 1]->size())
        {
            std::tie (own[i], own[i + 1]) = arrivals (*responses[i], *responses[i + 1], settings);
            tau[i] = own[i];
            tau[i + 1] = own[i + 1];
            ++i;
            continue;
        }
        own[i] = tau[i] = arrival (*responses[i], settings);
    }

    struct Neighbour
    {
        size_t other;
        double lagBehind, weight;
    };
    std::vector<std::vector<Neighbour>> links (count);
    std::vector<double> totalWeight (count, ownWeight);
    for (const auto& link : neighbours)
    {
        if (link.a == link.b)
            continue;
        const auto i = (size_t) link.a, j = (size_t) link.b;
        const auto l = lag (*responses[i], *responses[j], maxLag);
        links[i].push_back ({ j, l, link.weight });
        links[j].push_back ({ i, -l, link.weight });
        totalWeight[i] += link.weight;
        totalWeight[j] += link.weight;
    }
    // Over-relaxed Gauss-Seidel sweeps of the normal equations.
    for (int sweep = 0; sweep < sweeps; ++sweep)
    {
        for (size_t i = 0; i < count; ++i)
        {
            double sum = ownWeight * own[i];
            for (const auto& n : links[i])
                sum += n.weight * (tau[n.other] + n.lagBehind);
            tau[i] += overRelaxation * (sum / totalWeight[i] - tau[i]);
        }
    }
    return tau;
}

HrirAlignment::Vec HrirAlignment::shifted (const Vec& x, double delay, size_t length)
{
    Vec y (length, 0.0);
    const auto whole = std::floor (delay);
    const auto frac = delay - whole;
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
        kernel[(size_t) (j + half - 1)] = kaiserSinc ((double) j - frac, 1.0, sincHalfWidth);
    const auto base = (long) whole;
    const auto size = (long) x.size();
    for (size_t n = 0; n < length; ++n)
    {
        // Only the taps that land inside x, in the same order.
        const auto from = std::max ((long) -half + 1, (long) n - base - size + 1);
        const auto to = std::min ((long) half, (long) n - base);
        double sum = 0.0;
        for (auto j = from; j <= to; ++j)
            sum += x[(size_t) ((long) n - base - j)] * kernel[(size_t) (j + half - 1)];
        y[n] = sum;
    }
    return y;
}

HrirAlignment::Vec HrirAlignment::blended (const std::vector<const Vec*>& responses, const std::vector<double>& arrivals,
                                           const std::vector<double>& weights, size_t length)
{
    double common = 0.0;
    for (size_t i = 0; i < responses.size(); ++i)
        common += weights[i] * arrivals[i];
    Vec out (length, 0.0);
    for (size_t i = 0; i < responses.size(); ++i)
    {
        const auto moved = shifted (*responses[i], common - arrivals[i], length);
        for (size_t n = 0; n < length; ++n)
            out[n] += weights[i] * moved[n];
    }
    return out;
}
} // namespace bnrl
