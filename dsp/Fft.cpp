#include "dsp/Fft.h"

#include <cmath>
#include <utility>

namespace bnrl
{
void Fft::prepare (int order)
{
    n = 1 << order;
    swaps.clear();
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < order; ++b)
            if (i & (1 << b))
                r |= 1 << (order - 1 - b);
        if (i < r)
        {
            swaps.push_back (i);
            swaps.push_back (r);
        }
    }
    cosT.assign ((size_t) std::max (1, n - 1), 0.0f);
    sinT.assign (cosT.size(), 0.0f);
    const double pi = 3.14159265358979323846;
    for (int half = 1; half < n; half <<= 1)
        for (int j = 0; j < half; ++j)
        {
            cosT[(size_t) (half - 1 + j)] = (float) std::cos (pi * j / half);
            sinT[(size_t) (half - 1 + j)] = (float) std::sin (pi * j / half);
        }
}

void Fft::run (float* re, float* im, float sign) const noexcept
{
    for (size_t s = 0; s < swaps.size(); s += 2)
    {
        std::swap (re[swaps[s]], re[swaps[s + 1]]);
        std::swap (im[swaps[s]], im[swaps[s + 1]]);
    }
    for (int half = 1; half < n; half <<= 1)
    {
        const float* c = cosT.data() + (half - 1);
        const float* s = sinT.data() + (half - 1);
        for (int i = 0; i < n; i += 2 * half)
        {
            float* ar = re + i;
            float* ai = im + i;
            float* br = re + i + half;
            float* bi = im + i + half;
            for (int j = 0; j < half; ++j)
            {
                const float wr = c[j], wi = sign * s[j];
                const float tr = br[j] * wr - bi[j] * wi;
                const float ti = br[j] * wi + bi[j] * wr;
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }
}
} // namespace bnrl
