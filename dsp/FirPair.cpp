#include "dsp/FirPair.h"

#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 #define BNRL_X86 1
#endif

namespace bnrl
{
namespace
{
constexpr int historySlack = 16 * FirPair::maxRun;  // new samples taken before the history slides
constexpr int readSlack = FirPair::maxRun;          // kernels may read a partial vector past the end

// Generic multi-accumulator form: eight outputs at a time, each with its own running sum,
// so the additions of neighbouring outputs do not wait on each other.
void multiAccumulator (const float* hl, const float* hr, int taps, const float* x, int n,
                       float* outL, float* outR) noexcept
{
    constexpr int width = 8;
    for (int i0 = 0; i0 < n; i0 += width)
    {
        float accL[width] = {}, accR[width] = {};
        const float* xi = x + i0;
        for (int k = 0; k < taps; ++k)
        {
            const float l = hl[k], r = hr[k];
            const float* p = xi - k;
            for (int j = 0; j < width; ++j)
            {
                accL[j] += l * p[j];
                accR[j] += r * p[j];
            }
        }
        const int count = std::min (width, n - i0);
        for (int j = 0; j < count; ++j)
        {
            outL[i0 + j] += accL[j];
            outR[i0 + j] += accR[j];
        }
    }
}

#if BNRL_X86
// SSE is part of every x86-64 processor: four outputs per register, four registers per ear.
void sseKernel (const float* hl, const float* hr, int taps, const float* x, int n,
                float* outL, float* outR) noexcept
{
    for (int i0 = 0; i0 < n; i0 += 16)
    {
        __m128 l0 = _mm_setzero_ps(), l1 = l0, l2 = l0, l3 = l0;
        __m128 r0 = l0, r1 = l0, r2 = l0, r3 = l0;
        const float* xi = x + i0;
        for (int k = 0; k < taps; ++k)
        {
            const __m128 a = _mm_set1_ps (hl[k]), b = _mm_set1_ps (hr[k]);
            const float* p = xi - k;
            const __m128 x0 = _mm_loadu_ps (p), x1 = _mm_loadu_ps (p + 4);
            const __m128 x2 = _mm_loadu_ps (p + 8), x3 = _mm_loadu_ps (p + 12);
            l0 = _mm_add_ps (l0, _mm_mul_ps (a, x0));
            l1 = _mm_add_ps (l1, _mm_mul_ps (a, x1));
            l2 = _mm_add_ps (l2, _mm_mul_ps (a, x2));
            l3 = _mm_add_ps (l3, _mm_mul_ps (a, x3));
            r0 = _mm_add_ps (r0, _mm_mul_ps (b, x0));
            r1 = _mm_add_ps (r1, _mm_mul_ps (b, x1));
            r2 = _mm_add_ps (r2, _mm_mul_ps (b, x2));
            r3 = _mm_add_ps (r3, _mm_mul_ps (b, x3));
        }
        if (n - i0 >= 16)
        {
            float* yl = outL + i0;
            float* yr = outR + i0;
            _mm_storeu_ps (yl, _mm_add_ps (_mm_loadu_ps (yl), l0));
            _mm_storeu_ps (yl + 4, _mm_add_ps (_mm_loadu_ps (yl + 4), l1));
            _mm_storeu_ps (yl + 8, _mm_add_ps (_mm_loadu_ps (yl + 8), l2));
            _mm_storeu_ps (yl + 12, _mm_add_ps (_mm_loadu_ps (yl + 12), l3));
            _mm_storeu_ps (yr, _mm_add_ps (_mm_loadu_ps (yr), r0));
            _mm_storeu_ps (yr + 4, _mm_add_ps (_mm_loadu_ps (yr + 4), r1));
            _mm_storeu_ps (yr + 8, _mm_add_ps (_mm_loadu_ps (yr + 8), r2));
            _mm_storeu_ps (yr + 12, _mm_add_ps (_mm_loadu_ps (yr + 12), r3));
            continue;
        }
        // A short run: only its outputs are added.
        alignas (16) float bufL[16], bufR[16];
        _mm_store_ps (bufL, l0); _mm_store_ps (bufL + 4, l1); _mm_store_ps (bufL + 8, l2); _mm_store_ps (bufL + 12, l3);
        _mm_store_ps (bufR, r0); _mm_store_ps (bufR + 4, r1); _mm_store_ps (bufR + 8, r2); _mm_store_ps (bufR + 12, r3);
        const int count = n - i0;
        for (int j = 0; j < count; ++j)
        {
            outL[i0 + j] += bufL[j];
            outR[i0 + j] += bufR[j];
        }
    }
}
#endif

#if BNRL_AVX2_DISPATCH
// Four 8-lane registers per ear hold a whole hop of 32 outputs, so each tap is loaded once per
// hop. The accumulators are named one by one so they stay in registers.
__attribute__ ((target ("avx2,fma"))) void avx2Kernel (const float* hl, const float* hr, int taps,
                                                      const float* x, int n, float* outL, float* outR) noexcept
{
    for (int i0 = 0; i0 < n; i0 += 32)
    {
        __m256 l0 = _mm256_setzero_ps(), l1 = l0, l2 = l0, l3 = l0;
        __m256 r0 = l0, r1 = l0, r2 = l0, r3 = l0;
        const float* xi = x + i0;
        for (int k = 0; k < taps; ++k)
        {
            const __m256 a = _mm256_broadcast_ss (hl + k), b = _mm256_broadcast_ss (hr + k);
            const float* p = xi - k;
            __m256 x0 = _mm256_loadu_ps (p), x1 = _mm256_loadu_ps (p + 8);
            __m256 x2 = _mm256_loadu_ps (p + 16), x3 = _mm256_loadu_ps (p + 24);
            // Keep each input vector in a register for both ears: folded into every multiply-add
            // it would be loaded twice, and the loads, not the multiply-adds, would set the pace.
            asm ("" : "+x"(x0), "+x"(x1), "+x"(x2), "+x"(x3));
            l0 = _mm256_fmadd_ps (a, x0, l0);
            l1 = _mm256_fmadd_ps (a, x1, l1);
            l2 = _mm256_fmadd_ps (a, x2, l2);
            l3 = _mm256_fmadd_ps (a, x3, l3);
            r0 = _mm256_fmadd_ps (b, x0, r0);
            r1 = _mm256_fmadd_ps (b, x1, r1);
            r2 = _mm256_fmadd_ps (b, x2, r2);
            r3 = _mm256_fmadd_ps (b, x3, r3);
        }
        if (n - i0 >= 32)
        {
            float* yl = outL + i0;
            float* yr = outR + i0;
            _mm256_storeu_ps (yl, _mm256_add_ps (_mm256_loadu_ps (yl), l0));
            _mm256_storeu_ps (yl + 8, _mm256_add_ps (_mm256_loadu_ps (yl + 8), l1));
            _mm256_storeu_ps (yl + 16, _mm256_add_ps (_mm256_loadu_ps (yl + 16), l2));
            _mm256_storeu_ps (yl + 24, _mm256_add_ps (_mm256_loadu_ps (yl + 24), l3));
            _mm256_storeu_ps (yr, _mm256_add_ps (_mm256_loadu_ps (yr), r0));
            _mm256_storeu_ps (yr + 8, _mm256_add_ps (_mm256_loadu_ps (yr + 8), r1));
            _mm256_storeu_ps (yr + 16, _mm256_add_ps (_mm256_loadu_ps (yr + 16), r2));
            _mm256_storeu_ps (yr + 24, _mm256_add_ps (_mm256_loadu_ps (yr + 24), r3));
            continue;
        }
        // A short run: only its outputs are added.
        alignas (32) float bufL[32], bufR[32];
        _mm256_store_ps (bufL, l0); _mm256_store_ps (bufL + 8, l1); _mm256_store_ps (bufL + 16, l2); _mm256_store_ps (bufL + 24, l3);
        _mm256_store_ps (bufR, r0); _mm256_store_ps (bufR + 8, r1); _mm256_store_ps (bufR + 16, r2); _mm256_store_ps (bufR + 24, r3);
        const int count = n - i0;
        for (int j = 0; j < count; ++j)
        {
            outL[i0 + j] += bufL[j];
            outR[i0 + j] += bufR[j];
        }
    }
}
#endif

FirPair::Kernel chooseKernel() noexcept
{
#if BNRL_AVX2_DISPATCH
    if (cpuHasAvx2AndFma())
        return avx2Kernel;
#endif
#if BNRL_X86
    return sseKernel;
#else
    return multiAccumulator;
#endif
}

// Chosen during static initialisation, never on the audio thread.
const FirPair::Kernel kernelInUse = chooseKernel();
} // namespace

void FirPair::prepare (int maxTaps)
{
    const int longest = std::max (1, maxTaps);
    capacity = longest - 1 + historySlack;
    history.assign ((size_t) (capacity + readSlack), 0.0f);
    tapsL = tapsR = nullptr;
    taps = 0;
    writePos = 0;
}

void FirPair::assign (const float* left, const float* right, int tapCount) noexcept
{
    tapsL = left;
    tapsR = right;
    taps = std::clamp (tapCount, 0, capacity + 1 - historySlack);
    clear();
}

void FirPair::clear() noexcept
{
    // The next run reads the taps - 1 samples before its start and a hop from it; anything
    // later only feeds outputs the kernels drop, so the rest of the history may stay stale.
    writePos = std::max (0, taps - 1);
    const auto read = std::min (history.size(), (size_t) (writePos + maxRun));
    std::fill (history.begin(), history.begin() + (std::ptrdiff_t) read, 0.0f);
}

void FirPair::process (const float* in, int n, float* outL, float* outR) noexcept
{
    if (taps <= 0 || n <= 0)
        return;
    n = std::min (n, maxRun);
    if (writePos + n > capacity)
    {
        // Slide the last taps - 1 samples back to the front.
        std::memmove (history.data(), history.data() + writePos - (taps - 1), sizeof (float) * (size_t) (taps - 1));
        writePos = taps - 1;
    }
    float* x = history.data() + writePos;
    if (n == maxRun)
        std::copy (in, in + maxRun, x); // a fixed length: copied inline
    else
        std::copy (in, in + n, x);
    kernelInUse (tapsL, tapsR, taps, x, n, outL, outR);
    writePos += n;
}

FirPair::Kernel FirPair::bestKernel() noexcept { return kernelInUse; }

void FirPair::directForm (const float* hl, const float* hr, int tapCount, const float* x, int n,
                          float* outL, float* outR) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < tapCount; ++k)
        {
            l += hl[k] * x[i - k];
            r += hr[k] * x[i - k];
        }
        outL[i] += l;
        outR[i] += r;
    }
}

std::vector<FirPair::Kernel> FirPair::availableKernels()
{
    std::vector<Kernel> kernels { multiAccumulator };
#if BNRL_X86
    kernels.push_back (sseKernel);
#endif
#if BNRL_AVX2_DISPATCH
    if (cpuHasAvx2AndFma())
        kernels.push_back (avx2Kernel);
#endif
    return kernels;
}
} // namespace bnrl
