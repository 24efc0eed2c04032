/*
 * Radix-2 decimation-in-time FFT. prepare precomputes the bit-reversal swap pairs and one twiddle
 * table per stage. run first applies the permutation, then makes log2(n) passes of butterflies
 * whose span doubles each pass. prepare must run before forward or inverse, and re and im must
 * each hold n floats.
 */
#include "dsp/Fft.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
 #include <immintrin.h>
 #define BNRL_FFT_SSE 1
#else
 #define BNRL_FFT_SSE 0
#endif

namespace bnrl
{
void Fft::prepare (int order)
{
    // Order 0 gives n = 1: no swaps and no stages.
    n = 1 << order;
    swaps.clear();
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < order; ++b)
            if (i & (1 << b))
                r |= 1 << (order - 1 - b);
        // Each pair is stored once, when i < r, so no element is swapped back. For order 3, i = 1
        // gives the pair (1, 4) and i = 3 gives (3, 6).
        if (i < r)
        {
            swaps.push_back (i);
            swaps.push_back (r);
        }
    }
    // The stage tables total 1 + 2 + ... + n / 2 = n - 1 entries. max keeps one entry when n is 1.
    cosT.assign ((size_t) std::max (1, n - 1), 0.0f);
    sinT.assign (cosT.size(), 0.0f);
    const double pi = 3.14159265358979323846;
    for (int half = 1; half < n; half <<= 1)
        for (int j = 0; j < half; ++j)
        {
            // For n = 8, the stage of half 1 is at index 0, half 2 at 1 to 2, and half 4 at 3 to
            // 6.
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
            int j = 0;
#if BNRL_FFT_SSE
            // From the third stage on, four butterflies at a time.
            const __m128 signs = _mm_set1_ps (sign);
            // Runs only when half is at least 4. Any remainder of j falls through to the scalar
            // loop.
            for (; j + 4 <= half; j += 4)
            {
                const __m128 wr = _mm_loadu_ps (c + j), wi = _mm_mul_ps (signs, _mm_loadu_ps (s + j));
                const __m128 xr = _mm_loadu_ps (br + j), xi = _mm_loadu_ps (bi + j);
                const __m128 tr = _mm_sub_ps (_mm_mul_ps (xr, wr), _mm_mul_ps (xi, wi));
                const __m128 ti = _mm_add_ps (_mm_mul_ps (xr, wi), _mm_mul_ps (xi, wr));
                const __m128 yr = _mm_loadu_ps (ar + j), yi = _mm_loadu_ps (ai + j);
                _mm_storeu_ps (br + j, _mm_sub_ps (yr, tr));
                _mm_storeu_ps (bi + j, _mm_sub_ps (yi, ti));
                _mm_storeu_ps (ar + j, _mm_add_ps (yr, tr));
                _mm_storeu_ps (ai + j, _mm_add_ps (yi, ti));
            }
#endif
            for (; j < half; ++j)
            {
                // Sign -1 uses the twiddle e^(-i pi j / half) for the forward transform; +1 gives
                // the unscaled inverse.
                const float wr = c[j], wi = sign * s[j];
                const float tr = br[j] * wr - bi[j] * wi;
                const float ti = br[j] * wi + bi[j] * wr;
                // The lower output is taken before ar is updated, because both outputs use the old
                // ar.
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }
}
} // namespace bnrl
