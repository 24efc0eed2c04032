#include "dsp/FractionalDelay.h"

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

// One output sample: the kernel against the window of input it covers.
inline float dot (const float* k, const float* x) noexcept
{
    static_assert (FractionalDelay::taps % 8 == 0, "the kernel is summed eight taps at a time");
#if BNRL_FD_SSE
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (int m = 0; m < FractionalDelay::taps; m += 8)
    {
        a = _mm_add_ps (a, _mm_mul_ps (_mm_loadu_ps (k + m), _mm_loadu_ps (x + m)));
        b = _mm_add_ps (b, _mm_mul_ps (_mm_loadu_ps (k + m + 4), _mm_loadu_ps (x + m + 4)));
    }
    a = _mm_add_ps (a, b);
    a = _mm_add_ps (a, _mm_movehl_ps (a, a));
    a = _mm_add_ss (a, _mm_shuffle_ps (a, a, 1));
    return _mm_cvtss_f32 (a);
#else
    float sum = 0.0f;
    for (int m = 0; m < FractionalDelay::taps; ++m)
        sum += k[m] * x[m];
    return sum;
#endif
}
} // namespace

const float* FractionalDelay::kernel (float fraction) noexcept
{
    const auto p = std::clamp ((int) (fraction * (float) phases + 0.5f), 0, phases);
    return table().kernels.data() + (size_t) (p * taps);
}

void FractionalDelay::prepare (float maxDelay)
{
    kernels = table().kernels.data();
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
    const int mask = size - 1;
    float* data = line.data();
    const int first = write;
    for (int j = 0; j < n; ++j)
    {
        data[write] = x[j];
        data[write + size] = x[j];
        write = (write + 1) & mask;
    }
    return first;
}

// The n outputs from line position `first` on for a delay that holds still: one kernel for all.
void FractionalDelay::steady (int first, float* x, int n, float delay) const noexcept
{
    const int mask = size - 1;
    const float* data = line.data();
    delay = std::clamp (delay, (float) shortestDelay, longest);
    const auto whole = (int) delay;
    const float* k = kernels + (int) ((delay - (float) whole) * (float) phases + 0.5f) * taps;
    // Every sample sits twice in the line, so the windows of all n outputs are contiguous.
    const float* in = data + ((first - whole - taps / 2 + size) & mask);
    int j = 0;
#if BNRL_FD_SSE
    // Sixteen outputs in four registers, so the additions of neighbouring outputs do not wait
    // on each other.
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
        _mm_storeu_ps (x + j, a0);
        _mm_storeu_ps (x + j + 4, a1);
        _mm_storeu_ps (x + j + 8, a2);
        _mm_storeu_ps (x + j + 12, a3);
    }
    for (; j + 4 <= n; j += 4)
    {
        __m128 acc = _mm_setzero_ps();
        for (int m = 0; m < taps; ++m)
            acc = _mm_add_ps (acc, _mm_mul_ps (_mm_set1_ps (k[m]), _mm_loadu_ps (in + j + m)));
        _mm_storeu_ps (x + j, acc);
    }
#endif
    for (; j < n; ++j)
        x[j] = dot (k, in + j);
}

// A moving delay: each output has its own kernel; four outputs are summed side by side so none
// waits on another.
void FractionalDelay::gliding (int first, float* x, int n, float start, float step) const noexcept
{
    const int mask = size - 1;
    const float* data = line.data();
    const auto locate = [&] (int j, const float*& window, const float*& kernel)
    {
        const float delay = std::clamp (start + step * (float) (j + 1), (float) shortestDelay, longest);
        const auto whole = (int) delay;
        kernel = kernels + (int) ((delay - (float) whole) * (float) phases + 0.5f) * taps;
        window = data + ((first + j - whole - taps / 2 + size) & mask);
    };
    int j = 0;
#if BNRL_FD_SSE
    for (; j + 4 <= n; j += 4)
    {
        const float* w[4];
        const float* k[4];
        __m128 acc[4];
        for (int i = 0; i < 4; ++i)
        {
            locate (j + i, w[i], k[i]);
            acc[i] = _mm_setzero_ps();
        }
        for (int m = 0; m < taps; m += 4)
            for (int i = 0; i < 4; ++i)
                acc[i] = _mm_add_ps (acc[i], _mm_mul_ps (_mm_loadu_ps (k[i] + m), _mm_loadu_ps (w[i] + m)));
        _MM_TRANSPOSE4_PS (acc[0], acc[1], acc[2], acc[3]);
        _mm_storeu_ps (x + j, _mm_add_ps (_mm_add_ps (acc[0], acc[1]), _mm_add_ps (acc[2], acc[3])));
    }
#endif
    for (; j < n; ++j)
    {
        const float* w = nullptr;
        const float* k = nullptr;
        locate (j, w, k);
        x[j] = dot (k, w);
    }
}

void FractionalDelay::process (float* x, int n, float start, float step) noexcept
{
    if (size == 0 || kernels == nullptr)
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
            const float perSample = 1.0f / (float) count;
            for (int j = 0; j < count; ++j)
                chunk[j] += (later[(size_t) j] - chunk[j]) * ((float) (j + 1) * perSample);
        }
        else
        {
            gliding (first, chunk, count, from, step);
        }
    }
}
} // namespace bnrl
