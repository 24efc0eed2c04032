#include "dsp/FractionalDelay.h"

#include "dsp/HrirAlignment.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bnrl
{
namespace
{
constexpr int phases = 1024;
constexpr double kaiserHalfWidth = FractionalDelay::taps / 2.0;

// kernels[p * taps + m] weighs input sample (n - whole - taps / 2 + m) for the fraction p / phases.
struct KernelTable
{
    KernelTable() : kernels ((size_t) ((phases + 1) * FractionalDelay::taps))
    {
        constexpr int k = FractionalDelay::taps;
        for (int p = 0; p <= phases; ++p)
        {
            const double fraction = (double) p / phases;
            double sum = 0.0;
            std::array<double, k> h {};
            for (int j = 0; j < k; ++j)
            {
                // Tap j reads the input (j - (k / 2 - 1)) samples before the whole delay.
                const double t = (double) (j - (k / 2 - 1)) - fraction;
                h[(size_t) j] = HrirAlignment::kaiserSinc (t, 1.0, kaiserHalfWidth);
                sum += h[(size_t) j];
            }
            // Oldest input first, and unity gain at DC for every fraction.
            for (int j = 0; j < k; ++j)
                kernels[(size_t) (p * k + (k - 1 - j))] = (float) (h[(size_t) j] / sum);
        }
    }

    std::vector<float> kernels;
};

const KernelTable& table()
{
    static const KernelTable t;
    return t;
}
} // namespace

const float* FractionalDelay::kernel (float fraction) noexcept
{
    const auto p = std::clamp ((int) std::lround (fraction * (float) phases), 0, phases);
    return table().kernels.data() + (size_t) (p * taps);
}

void FractionalDelay::prepare (float maxDelay)
{
    table();
    longest = std::max ((float) shortestDelay, maxDelay);
    size = 1;
    while (size < (int) std::ceil (longest) + taps + 2)
        size *= 2;
    line.assign ((size_t) (2 * size), 0.0f);
    write = 0;
}

void FractionalDelay::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    write = 0;
}

void FractionalDelay::process (float* x, int n, float start, float step) noexcept
{
    if (size == 0)
        return;
    const int mask = size - 1;
    for (int j = 0; j < n; ++j)
    {
        line[(size_t) write] = x[j];
        line[(size_t) (write + size)] = x[j];

        const float delay = std::clamp (start + step * (float) (j + 1), (float) shortestDelay, longest);
        auto whole = (int) delay;
        const float* k = kernel (delay - (float) whole);
        const float* in = line.data() + ((write - whole - taps / 2 + size) & mask);
        float sum = 0.0f;
        for (int m = 0; m < taps; ++m)
            sum += k[m] * in[m];
        x[j] = sum;
        write = (write + 1) & mask;
    }
}
} // namespace bnrl
