#include "dsp/RoomConvolver.h"

#include <algorithm>
#include <cmath>

namespace bnrl
{
namespace
{
using FVO = juce::FloatVectorOperations;

// y += x * h over complex numbers held as separate real and imaginary arrays.
void multiplyAdd (float* yr, float* yi, const float* xr, const float* xi, const float* hr, const float* hi, int n) noexcept
{
    FVO::addWithMultiply (yr, xr, hr, n);
    FVO::subtractWithMultiply (yr, xi, hi, n);
    FVO::addWithMultiply (yi, xr, hi, n);
    FVO::addWithMultiply (yi, xi, hr, n);
}
} // namespace

float* RoomConvolver::response (std::vector<float>& v, int send, int channel, int part) noexcept
{
    return v.data() + (size_t) (((send * 2 + channel) * parts + part) * bins);
}

float* RoomConvolver::history (std::vector<float>& v, int send, int slot) noexcept
{
    return v.data() + (size_t) ((send * parts + slot) * bins);
}

void RoomConvolver::prepare (const std::vector<juce::AudioBuffer<float>>& responses, int maxBlock)
{
    sends = std::min ((int) responses.size(), maxSends);
    block = juce::nextPowerOfTwo (std::max (16, maxBlock));
    size = 2 * block;
    bins = block + 1;
    int longest = 1;
    for (int k = 0; k < sends; ++k)
        longest = std::max (longest, responses[(size_t) k].getNumSamples());
    parts = (longest + block - 1) / block;

    fft = std::make_unique<juce::dsp::FFT> ((int) std::lround (std::log2 (size)));
    timeData.assign ((size_t) size, {});
    freqData.assign ((size_t) size, {});

    const auto perSend = (size_t) (parts * bins);
    hRe.assign ((size_t) (sends * 2) * perSend, 0.0f);
    hIm.assign (hRe.size(), 0.0f);
    for (int k = 0; k < sends; ++k)
    {
        const auto& r = responses[(size_t) k];
        for (int c = 0; c < 2; ++c)
        {
            const float* h = r.getReadPointer (std::min (c, r.getNumChannels() - 1));
            for (int p = 0; p < parts; ++p)
            {
                std::fill (timeData.begin(), timeData.end(), Complex {});
                const int from = p * block, count = std::min (block, r.getNumSamples() - from);
                for (int i = 0; i < count; ++i)
                    timeData[(size_t) i] = { h[from + i], 0.0f };
                fft->perform (timeData.data(), freqData.data(), false);
                float* re = response (hRe, k, c, p);
                float* im = response (hIm, k, c, p);
                for (int b = 0; b < bins; ++b)
                {
                    re[b] = freqData[(size_t) b].real();
                    im[b] = freqData[(size_t) b].imag();
                }
            }
        }
    }

    xRe.assign ((size_t) sends * perSend, 0.0f);
    xIm.assign (xRe.size(), 0.0f);
    curRe.assign ((size_t) (sends * bins), 0.0f);
    curIm.assign (curRe.size(), 0.0f);
    prevRe.assign ((size_t) (2 * bins), 0.0f);
    prevIm.assign (prevRe.size(), 0.0f);
    yRe.assign (prevRe.size(), 0.0f);
    yIm.assign (prevRe.size(), 0.0f);
    input.assign ((size_t) (sends * block), 0.0f);
    overlap.assign ((size_t) (2 * block), 0.0f);
    reset();
}

void RoomConvolver::reset() noexcept
{
    std::fill (xRe.begin(), xRe.end(), 0.0f);
    std::fill (xIm.begin(), xIm.end(), 0.0f);
    std::fill (prevRe.begin(), prevRe.end(), 0.0f);
    std::fill (prevIm.begin(), prevIm.end(), 0.0f);
    std::fill (input.begin(), input.end(), 0.0f);
    std::fill (overlap.begin(), overlap.end(), 0.0f);
    pos = 0;
    newest = 0;
}

void RoomConvolver::process (const float* const* in, int n, float* outL, float* outR) noexcept
{
    if (sends == 0 || fft == nullptr)
    {
        FVO::clear (outL, n);
        FVO::clear (outR, n);
        return;
    }
    int done = 0;
    while (done < n)
    {
        const int count = std::min (n - done, block - pos);
        for (int k = 0; k < sends; ++k)
            FVO::copy (input.data() + (size_t) (k * block + pos), in[k] + done, count);
        if (pos == 0)
            sumEarlierBlocks();
        takeSpectra();
        inverseInto (count, outL + done, outR + done);
        pos += count;
        done += count;
        if (pos == block)
            finishBlock();
    }
}

// Spectra of the block so far (zeros after pos), two real sends per complex transform.
void RoomConvolver::takeSpectra() noexcept
{
    for (int k = 0; k < sends; k += 2)
    {
        const float* a = input.data() + (size_t) (k * block);
        const float* b = k + 1 < sends ? input.data() + (size_t) ((k + 1) * block) : nullptr;
        for (int i = 0; i < block; ++i)
            timeData[(size_t) i] = { a[i], b != nullptr ? b[i] : 0.0f };
        std::fill (timeData.begin() + block, timeData.end(), Complex {});
        fft->perform (timeData.data(), freqData.data(), false);

        float* ar = curRe.data() + (size_t) (k * bins);
        float* ai = curIm.data() + (size_t) (k * bins);
        for (int f = 0; f < bins; ++f)
        {
            const Complex z = freqData[(size_t) f];
            const Complex zc = std::conj (freqData[(size_t) ((size - f) % size)]);
            const Complex sum = z + zc, diff = z - zc;
            ar[f] = 0.5f * sum.real();
            ai[f] = 0.5f * sum.imag();
            if (b != nullptr)
            {
                curRe[(size_t) ((k + 1) * bins + f)] = 0.5f * diff.imag();
                curIm[(size_t) ((k + 1) * bins + f)] = -0.5f * diff.real();
            }
        }
    }
}

// At a block start: every earlier block through the parts of the responses that reach this block.
void RoomConvolver::sumEarlierBlocks() noexcept
{
    std::fill (prevRe.begin(), prevRe.end(), 0.0f);
    std::fill (prevIm.begin(), prevIm.end(), 0.0f);
    for (int p = 1; p < parts; ++p)
    {
        const int slot = (newest - (p - 1) + parts) % parts;
        for (int k = 0; k < sends; ++k)
        {
            const float* xr = history (xRe, k, slot);
            const float* xi = history (xIm, k, slot);
            for (int c = 0; c < 2; ++c)
                multiplyAdd (prevRe.data() + c * bins, prevIm.data() + c * bins, xr, xi,
                             response (hRe, k, c, p), response (hIm, k, c, p), bins);
        }
    }
}

// Adds the block in progress through the first part, and returns both channels with one inverse
// transform: left in the real part, right in the imaginary part.
void RoomConvolver::inverseInto (int n, float* outL, float* outR) noexcept
{
    std::copy (prevRe.begin(), prevRe.end(), yRe.begin());
    std::copy (prevIm.begin(), prevIm.end(), yIm.begin());
    for (int k = 0; k < sends; ++k)
        for (int c = 0; c < 2; ++c)
            multiplyAdd (yRe.data() + c * bins, yIm.data() + c * bins, curRe.data() + k * bins, curIm.data() + k * bins,
                         response (hRe, k, c, 0), response (hIm, k, c, 0), bins);

    const float* lr = yRe.data();
    const float* li = yIm.data();
    const float* rr = yRe.data() + bins;
    const float* ri = yIm.data() + bins;
    for (int f = 0; f < bins; ++f)
        freqData[(size_t) f] = { lr[f] - ri[f], li[f] + rr[f] };
    for (int f = 1; f < block; ++f)
        freqData[(size_t) (size - f)] = { lr[f] + ri[f], rr[f] - li[f] };
    fft->perform (freqData.data(), timeData.data(), true);

    for (int i = 0; i < n; ++i)
    {
        outL[i] = timeData[(size_t) (pos + i)].real() + overlap[(size_t) (pos + i)];
        outR[i] = timeData[(size_t) (pos + i)].imag() + overlap[(size_t) (block + pos + i)];
    }
}

void RoomConvolver::finishBlock() noexcept
{
    for (int i = 0; i < block; ++i)
    {
        overlap[(size_t) i] = timeData[(size_t) (block + i)].real();
        overlap[(size_t) (block + i)] = timeData[(size_t) (block + i)].imag();
    }
    newest = (newest + 1) % parts;
    for (int k = 0; k < sends; ++k)
    {
        std::copy_n (curRe.data() + k * bins, bins, history (xRe, k, newest));
        std::copy_n (curIm.data() + k * bins, bins, history (xIm, k, newest));
    }
    std::fill (input.begin(), input.end(), 0.0f);
    pos = 0;
}
} // namespace bnrl
