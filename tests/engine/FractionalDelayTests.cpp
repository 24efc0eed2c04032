#include "dsp/FractionalDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
using Arithmetic = bnrl::FractionalDelay::Arithmetic;

double responseDb (float fraction, double frequency)
{
    const float* k = bnrl::FractionalDelay::kernel (fraction);
    std::complex<double> sum;
    for (int m = 0; m < bnrl::FractionalDelay::taps; ++m)
        sum += (double) k[m] * std::polar (1.0, 2.0 * pi * frequency / rate * m);
    return 20.0 * std::log10 (std::abs (sum));
}

// x run through a line whose delay moves from `from` to `to` over its length, in runs of `run`
// samples (the engine's hops are 32), with the given sums.
std::vector<float> delayed (std::vector<float> x, double from, double to, int run, Arithmetic sums)
{
    bnrl::FractionalDelay line;
    line.prepare (100.0f);
    line.use (sums);
    const auto n = (int) x.size();
    const double step = (to - from) / n;
    for (int start = 0; start < n; start += run)
        line.process (x.data() + start, std::min (run, n - start), (float) (from + step * start), (float) step);
    return x;
}

// A sine run through a delay that moves from `from` to `to`; the largest difference from the
// sine delayed exactly that much. Every set of sums the processor runs is tried; the worst counts.
double worstError (double frequency, double from, double to, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::sin (2.0 * pi * frequency * i / rate);
    const double step = (to - from) / n;
    double worst = 0.0;
    for (const auto& sums : bnrl::FractionalDelay::availableArithmetic())
    {
        const auto y = delayed (x, from, to, 32, sums);
        for (int i = 200; i < n; ++i)
        {
            const double delay = from + step * (i + 1);
            worst = std::max (worst, std::abs (y[(size_t) i] - std::sin (2.0 * pi * frequency * (i - delay) / rate)));
        }
    }
    return worst;
}
} // namespace

TEST (FractionalDelay, IsFlatWithinHalfADecibelTo16kHzAtEveryFraction)
{
    double worst = 0.0;
    for (int p = 0; p <= 64; ++p)
        for (double f = 100.0; f <= 16000.0; f += 100.0)
            worst = std::max (worst, std::abs (responseDb ((float) p / 64.0f, f)));
    EXPECT_LT (worst, 0.5);
    EXPECT_LT (worst, 0.01); // in fact far flatter
}

TEST (FractionalDelay, DelaysASineByAFractionOfASample)
{
    for (double delay : { 11.0, 20.25, 37.5, 63.9 })
        for (double frequency : { 200.0, 3000.0, 12000.0 })
            EXPECT_LT (worstError (frequency, delay, delay, 4800), 2.0e-3) << delay << " samples, " << frequency << " Hz";
}

TEST (FractionalDelay, GlidesWithoutLeavingItsLine)
{
    // 40 samples in 0.1 s is far faster than any head turns; the output still follows the moving
    // delay to within a few thousandths, so there is no zipper noise to hear.
    EXPECT_LT (worstError (3000.0, 20.0, 60.0, 4800), 3.0e-3);
    // A head turning slowly moves the delay by a fraction of a sample per hop.
    EXPECT_LT (worstError (12000.0, 30.0, 31.5, 48000), 2.0e-3);
    EXPECT_LT (worstError (15000.0, 40.0, 39.7, 48000), 2.0e-3);
    EXPECT_LT (worstError (12000.0, 60.0, 25.5, 4800), 3.0e-3);
    // The check can fail: a delay that steps by half a sample between hops misses the line.
    bnrl::FractionalDelay line;
    line.prepare (100.0f);
    std::vector<float> x (4800);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (2.0 * pi * 3000.0 * (double) i / rate);
    for (int start = 0; start < 4800; start += 32)
        line.process (x.data() + start, 32, 20.0f + 0.5f * (float) ((start / 32) % 2), 0.0f);
    double worst = 0.0;
    for (int i = 200; i < 4800; ++i)
        worst = std::max (worst, (double) std::abs (x[(size_t) i] - std::sin (2.0 * pi * 3000.0 * (i - 20.0) / rate)));
    EXPECT_GT (worst, 0.05);
}

TEST (FractionalDelay, EverySetOfSumsMatchesThePortableOne)
{
    const auto sets = bnrl::FractionalDelay::availableArithmetic();
#if defined(__x86_64__) || defined(_M_X64)
    ASSERT_GE (sets.size(), 2u) << "every x86-64 processor has a vector set beside the portable one";
#endif
    std::vector<float> noise (4000);
    uint32_t seed = 12345;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) (seed >> 8) / 8388608.0f - 1.0f;
    }
    // Still, slowly and quickly moving delays, in whole hops and in uneven runs that leave tails.
    const struct { double from, to; int run; } cases[] = {
        { 30.3, 30.3, 32 }, { 30.3, 30.3, 13 }, { 20.0, 21.0, 32 }, { 20.0, 21.0, 7 },
        { 20.0, 80.0, 32 }, { 80.0, 15.5, 29 }, { 12.0, 12.0, 1 },
    };
    for (const auto& c : cases)
    {
        const auto portable = delayed (noise, c.from, c.to, c.run, sets.front());
        for (size_t s = 1; s < sets.size(); ++s)
        {
            const auto y = delayed (noise, c.from, c.to, c.run, sets[s]);
            float worst = 0.0f;
            for (size_t i = 0; i < y.size(); ++i)
                worst = std::max (worst, std::abs (y[i] - portable[i]));
            EXPECT_LT (worst, 1.0e-5f) << "set " << s << ", " << c.from << " to " << c.to << " in runs of " << c.run;
        }
    }
}

TEST (FractionalDelay, KeepsDelaysWithinItsReach)
{
    bnrl::FractionalDelay line;
    line.prepare (30.0f);
    std::vector<float> x (256, 0.0f);
    x[10] = 1.0f;
    line.process (x.data(), 256, 2.0f, 0.0f); // shorter than the interpolator's reach
    EXPECT_NEAR (x[10 + bnrl::FractionalDelay::shortestDelay], 1.0f, 1.0e-6f);
    std::vector<float> y (256, 0.0f);
    y[10] = 1.0f;
    line.reset();
    line.process (y.data(), 256, 500.0f, 0.0f);
    EXPECT_NEAR (y[40], 1.0f, 1.0e-6f);
    line.reset();
    std::vector<float> z (64, 0.0f);
    line.process (z.data(), 64, 20.0f, 0.0f);
    for (auto v : z)
        EXPECT_EQ (v, 0.0f);
}
