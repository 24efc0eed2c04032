#include "dsp/FractionalDelay.h"

#include "dsp/CpuFeatures.h"
#include "dsp/HrirAlignment.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 #define BNRL_FD_SSE 1
#endif

namespace bnrl
{
namespace
{
constexpr int phases = 1024;
constexpr int steadyChunk = 32; // outputs computed together, their input written first
constexpr float slowGlide = 1.0f / 32.0f; // samples of delay change per chunk crossfaded, not interpolated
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

constexpr int taps = FractionalDelay::taps;
static_assert (taps % 8 == 0, "the kernel is summed eight taps at a time");

// One output sample: the kernel against the window of input it covers.
inline float dotPlain (const float* k, const float* x) noexcept
{
    float sum = 0.0f;
    for (int m = 0; m < taps; ++m)
        sum += k[m] * x[m];
    return sum;
}

void steadyPlain (const float* k, const float* in, float* out, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        out[j] = dotPlain (k, in + j);
}

void glidingPlain (const float* const* k, const float* const* in, float* out, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        out[j] = dotPlain (k[j], in[j]);
}

#if BNRL_FD_SSE
inline float dotSse (const float* k, const float* x) noexcept
{
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (int m = 0; m < taps; m += 8)
    {
        a = _mm_add_ps (a, _mm_mul_ps (_mm_loadu_ps (k + m), _mm_loadu_ps (x + m)));
        b = _mm_add_ps (b, _mm_mul_ps (_mm_loadu_ps (k + m + 4), _mm_loadu_ps (x + m + 4)));
    }
    a = _mm_add_ps (a, b);
    a = _mm_add_ps (a, _mm_movehl_ps (a, a));
    a = _mm_add_ss (a, _mm_shuffle_ps (a, a, 1));
    return _mm_cvtss_f32 (a);
}

// Sixteen outputs in four registers, so the additions of neighbouring outputs do not wait on
// each other.
void steadySse (const float* k, const float* in, float* out, int n) noexcept
{
    int j = 0;
    for (; j + 16 <= n; j += 16)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int m = 0; m < taps; ++m)
        {
            const __m128 w = _mm_set1_ps (k[m]);
            const float* p = in + j + m;
            a0 = _mm_add_ps (a0, _mm_mul_ps (w, _mm_loadu_ps (p)));
            a1 = _mm_add_ps (a1, _mm_mul_ps (w, _mm_loadu_ps (p + 4)));
            a2 = _mm_add_ps (a2, _mm_mul_ps (w, _mm_loadu_ps (p + 8)));
            a3 = _mm_add_ps (a3, _mm_mul_ps (w, _mm_loadu_ps (p + 12)));
        }
        _mm_storeu_ps (out + j, a0);
        _mm_storeu_ps (out + j + 4, a1);
        _mm_storeu_ps (out + j + 8, a2);
        _mm_storeu_ps (out + j + 12, a3);
    }
    for (; j + 4 <= n; j += 4)
    {
        __m128 acc = _mm_setzero_ps();
        for (int m = 0; m < taps; ++m)
            acc = _mm_add_ps (acc, _mm_mul_ps (_mm_set1_ps (k[m]), _mm_loadu_ps (in + j + m)));
        _mm_storeu_ps (out + j, acc);
    }
    for (; j < n; ++j)
        out[j] = dotSse (k, in + j);
}

// Four outputs summed side by side, then transposed so each lane holds one output's sum.
void glidingSse (const float* const* k, const float* const* in, float* out, int n) noexcept
{
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        __m128 acc[4];
        for (int i = 0; i < 4; ++i)
            acc[i] = _mm_setzero_ps();
        for (int m = 0; m < taps; m += 4)
            for (int i = 0; i < 4; ++i)
                acc[i] = _mm_add_ps (acc[i], _mm_mul_ps (_mm_loadu_ps (k[j + i] + m), _mm_loadu_ps (in[j + i] + m)));
        _MM_TRANSPOSE4_PS (acc[0], acc[1], acc[2], acc[3]);
        _mm_storeu_ps (out + j, _mm_add_ps (_mm_add_ps (acc[0], acc[1]), _mm_add_ps (acc[2], acc[3])));
    }
    for (; j < n; ++j)
        out[j] = dotSse (k[j], in[j]);
}
#endif

#if BNRL_AVX2_DISPATCH
// A whole chunk of 32 outputs in four 8-lane registers: each tap is broadcast once per chunk.
__attribute__ ((target ("avx2,fma"))) void steadyAvx2 (const float* k, const float* in, float* out, int n) noexcept
{
    int j = 0;
    for (; j + 32 <= n; j += 32)
    {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int m = 0; m < taps; ++m)
        {
            const __m256 w = _mm256_broadcast_ss (k + m);
            const float* p = in + j + m;
            a0 = _mm256_fmadd_ps (w, _mm256_loadu_ps (p), a0);
            a1 = _mm256_fmadd_ps (w, _mm256_loadu_ps (p + 8), a1);
            a2 = _mm256_fmadd_ps (w, _mm256_loadu_ps (p + 16), a2);
            a3 = _mm256_fmadd_ps (w, _mm256_loadu_ps (p + 24), a3);
        }
        _mm256_storeu_ps (out + j, a0);
        _mm256_storeu_ps (out + j + 8, a1);
        _mm256_storeu_ps (out + j + 16, a2);
        _mm256_storeu_ps (out + j + 24, a3);
    }
    for (; j + 8 <= n; j += 8)
    {
        // Two chains over alternate taps, so each waits half as long.
        __m256 a0 = _mm256_setzero_ps(), a1 = a0;
        for (int m = 0; m < taps; m += 2)
        {
            a0 = _mm256_fmadd_ps (_mm256_broadcast_ss (k + m), _mm256_loadu_ps (in + j + m), a0);
            a1 = _mm256_fmadd_ps (_mm256_broadcast_ss (k + m + 1), _mm256_loadu_ps (in + j + m + 1), a1);
        }
        _mm256_storeu_ps (out + j, _mm256_add_ps (a0, a1));
    }
    for (; j < n; ++j)
        out[j] = dotPlain (k, in + j);
}

// Eight outputs summed side by side, then folded so each lane holds one output's sum.
__attribute__ ((target ("avx2,fma"))) void glidingAvx2 (const float* const* k, const float* const* in, float* out,
                                                       int n) noexcept
{
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        __m256 acc[8];
        for (int i = 0; i < 8; ++i)
        {
            const float* ki = k[j + i];
            const float* xi = in[j + i];
            __m256 a = _mm256_mul_ps (_mm256_loadu_ps (ki), _mm256_loadu_ps (xi));
            for (int m = 8; m < taps; m += 8)
                a = _mm256_fmadd_ps (_mm256_loadu_ps (ki + m), _mm256_loadu_ps (xi + m), a);
            acc[i] = a;
        }
        // Pairwise sums: lanes 0-3 of each half end up holding outputs 0-3 and 4-7.
        const __m256 h01 = _mm256_hadd_ps (acc[0], acc[1]), h23 = _mm256_hadd_ps (acc[2], acc[3]);
        const __m256 h45 = _mm256_hadd_ps (acc[4], acc[5]), h67 = _mm256_hadd_ps (acc[6], acc[7]);
        const __m256 lowHalf = _mm256_hadd_ps (h01, h23), highHalf = _mm256_hadd_ps (h45, h67);
        const __m256 sum = _mm256_add_ps (_mm256_permute2f128_ps (lowHalf, highHalf, 0x20),
                                          _mm256_permute2f128_ps (lowHalf, highHalf, 0x31));
        _mm256_storeu_ps (out + j, sum);
    }
    for (; j < n; ++j)
        out[j] = dotPlain (k[j], in[j]);
}
#endif

// chunk[j] moves toward later[j] along (j + 1) / count. A whole chunk has a known length, so
// the compiler sums it a vector at a time.
void crossfade (float* __restrict chunk, const float* __restrict later, int count) noexcept
{
    if (count == steadyChunk)
    {
        for (int j = 0; j < steadyChunk; ++j)
            chunk[j] += (later[j] - chunk[j]) * ((float) (j + 1) * (1.0f / (float) steadyChunk));
        return;
    }
    const float perSample = 1.0f / (float) count;
    for (int j = 0; j < count; ++j)
        chunk[j] += (later[j] - chunk[j]) * ((float) (j + 1) * perSample);
}

FractionalDelay::Arithmetic fastestArithmetic() noexcept
{
#if BNRL_AVX2_DISPATCH
    if (cpuHasAvx2AndFma())
        return { steadyAvx2, glidingAvx2 };
#endif
#if BNRL_FD_SSE
    return { steadySse, glidingSse };
#else
    return { steadyPlain, glidingPlain };
#endif
}

// Chosen during static initialisation, never on the audio thread.
const FractionalDelay::Arithmetic arithmeticInUse = fastestArithmetic();
} // namespace

const float* FractionalDelay::kernel (float fraction) noexcept
{
    const auto p = std::clamp ((int) (fraction * (float) phases + 0.5f), 0, phases);
    return table().kernels.data() + (size_t) (p * taps);
}

std::vector<FractionalDelay::Arithmetic> FractionalDelay::availableArithmetic()
{
    std::vector<Arithmetic> sets { { steadyPlain, glidingPlain } };
#if BNRL_FD_SSE
    sets.push_back ({ steadySse, glidingSse });
#endif
#if BNRL_AVX2_DISPATCH
    if (cpuHasAvx2AndFma())
        sets.push_back ({ steadyAvx2, glidingAvx2 });
#endif
    return sets;
}

void FractionalDelay::prepare (float maxDelay)
{
    kernels = table().kernels.data();
    arithmetic = arithmeticInUse;
    longest = std::max ((float) shortestDelay, maxDelay);
    size = 1;
    while (size < (int) std::ceil (longest) + taps + 2 + steadyChunk)
        size *= 2;
    line.assign ((size_t) (2 * size), 0.0f);
    write = 0;
}

void FractionalDelay::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    write = 0;
}

int FractionalDelay::take (const float* x, int n) noexcept
{
    float* data = line.data();
    const int first = write;
    if (n == steadyChunk && write + n <= size)
    {
        // A whole chunk that does not wrap: fixed-length copies the compiler writes out inline.
        std::copy (x, x + steadyChunk, data + write);
        std::copy (x, x + steadyChunk, data + write + size);
        write = (write + n) & (size - 1);
        return first;
    }
    // Both copies of the line, in at most two runs each: up to its end, then from its start.
    const int before = std::min (n, size - write);
    std::copy (x, x + before, data + write);
    std::copy (x, x + before, data + write + size);
    std::copy (x + before, x + n, data);
    std::copy (x + before, x + n, data + size);
    write = (write + n) & (size - 1);
    return first;
}

// The n outputs from line position `first` on for a delay that holds still: one kernel for all.
void FractionalDelay::steady (int first, float* x, int n, float delay) const noexcept
{
    const int mask = size - 1;
    delay = std::clamp (delay, (float) shortestDelay, longest);
    const auto whole = (int) delay;
    const float* k = kernels + (int) ((delay - (float) whole) * (float) phases + 0.5f) * taps;
    // Every sample sits twice in the line, so the windows of all n outputs are contiguous.
    arithmetic.steady (k, line.data() + ((first - whole - taps / 2 + size) & mask), x, n);
}

// A moving delay: each output has its own kernel and window.
void FractionalDelay::gliding (int first, float* x, int n, float start, float step) const noexcept
{
    const int mask = size - 1;
    const float* data = line.data();
    const float* k[steadyChunk];
    const float* w[steadyChunk];
    n = std::min (n, steadyChunk);
    for (int j = 0; j < n; ++j)
    {
        const float delay = std::clamp (start + step * (float) (j + 1), (float) shortestDelay, longest);
        const auto whole = (int) delay;
        k[j] = kernels + (int) ((delay - (float) whole) * (float) phases + 0.5f) * taps;
        w[j] = data + ((first + j - whole - taps / 2 + size) & mask);
    }
    arithmetic.gliding (k, w, x, n);
}

void FractionalDelay::process (float* x, int n, float start, float step) noexcept
{
    if (size == 0 || kernels == nullptr || arithmetic.steady == nullptr)
        return;
    for (int done = 0; done < n; done += steadyChunk)
    {
        const int count = std::min (steadyChunk, n - done);
        float* chunk = x + done;
        const float from = start + step * (float) done;
        const int first = take (chunk, count);
        if (step == 0.0f)
        {
            steady (first, chunk, count, from);
        }
        else if (std::abs (step) * (float) count <= slowGlide)
        {
            // A slow glide: the outputs at the chunk's two ends, crossfaded. Against a kernel per
            // sample this is off by far less than the kernel table's own steps.
            std::array<float, steadyChunk> later {};
            steady (first, later.data(), count, from + step * (float) count);
            steady (first, chunk, count, from);
            crossfade (chunk, later.data(), count);
        }
        else
        {
            gliding (first, chunk, count, from, step);
        }
    }
}
} // namespace bnrl
