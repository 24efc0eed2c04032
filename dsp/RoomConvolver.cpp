/*
 * Convolves each send with its own stereo response, cut into equal partitions, and sums the
 * results into one stereo output. prepare transforms every response partition once. process then
 * takes input in runs. On each run, takeSpectra transforms the partly filled block, and
 * inverseInto multiplies it by the first partition, adds what sumEarlierBlocks summed once at the
 * block's start, and inverts. When a block fills, finishBlock stores its spectrum in the history
 * ring and keeps the second half of the last inverse as the next block's overlap.
 */
#include "dsp/RoomConvolver.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <immintrin.h>
#endif

namespace bnrl
{
namespace
{
using FVO = juce::FloatVectorOperations;

// y += x * h over complex numbers held as separate real and imaginary arrays, in one pass.
void multiplyAdd (float* yr, float* yi, const float* xr, const float* xi, const float* hr, const float* hi, int n) noexcept
{
    // Four bins per step with unaligned SSE loads, and the scalar loop finishes the rest. Since
    // bins is block + 1 with block a power of two of at least 16 (for example 513), SSE builds do
    // 128 vector steps over 512 bins and one scalar bin.
    int f = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; f + 4 <= n; f += 4)
    {
        const __m128 a = _mm_loadu_ps (xr + f), b = _mm_loadu_ps (xi + f);
        const __m128 c = _mm_loadu_ps (hr + f), d = _mm_loadu_ps (hi + f);
        _mm_storeu_ps (yr + f, _mm_add_ps (_mm_loadu_ps (yr + f), _mm_sub_ps (_mm_mul_ps (a, c), _mm_mul_ps (b, d))));
        _mm_storeu_ps (yi + f, _mm_add_ps (_mm_loadu_ps (yi + f), _mm_add_ps (_mm_mul_ps (a, d), _mm_mul_ps (b, c))));
    }
#endif
    for (; f < n; ++f)
    {
        yr[f] += xr[f] * hr[f] - xi[f] * hi[f];
        yi[f] += xr[f] * hi[f] + xi[f] * hr[f];
    }
}
} // namespace

float* RoomConvolver::response (std::vector<float>& v, int send, int channel, int part) noexcept
{
    // Layout is [send][channel][part][bin]. With parts 4 and bins 513, send 1, channel 0, part 2
    // starts at ((1 * 2 + 0) * 4 + 2) * 513 = 5130.
    return v.data() + (size_t) (((send * 2 + channel) * parts + part) * bins);
}

float* RoomConvolver::history (std::vector<float>& v, int send, int slot) noexcept
{
    // Layout is [send][slot][bin], with parts slots per send.
    return v.data() + (size_t) ((send * parts + slot) * bins);
}

void RoomConvolver::prepare (const std::vector<juce::AudioBuffer<float>>& responses, int maxBlock)
{
    // Responses beyond maxSends are ignored.
    sends = std::min ((int) responses.size(), maxSends);
    // Partitions of at most 512 samples: a long prepared block would otherwise make every short
    // run pay for a huge transform. Longer runs are taken a partition at a time.
    block = juce::nextPowerOfTwo (std::clamp (maxBlock, 16, 512));
    // Twice the block, so a block convolved with a block-long partition (at most 2 * block - 1
    // samples) fits without wrapping around.
    size = 2 * block;
    // Only bins 0 to block are kept: inputs and responses are real, so the upper half is the
    // conjugate mirror of these.
    bins = block + 1;
    // Starting at 1 keeps parts at least 1 even with no sends or only empty responses.
    int longest = 1;
    for (int k = 0; k < sends; ++k)
        longest = std::max (longest, responses[(size_t) k].getNumSamples());
    // Rounded up: a 48000-sample response with block 512 takes 94 parts.
    parts = (longest + block - 1) / block;

    fft.prepare ((int) std::lround (std::log2 (size)));
    workRe.assign ((size_t) size, 0.0f);
    workIm.assign ((size_t) size, 0.0f);
    const float scale = 1.0f / (float) size; // the inverse transform is not scaled

    const auto perSend = (size_t) (parts * bins);
    hRe.assign ((size_t) (sends * 2) * perSend, 0.0f);
    hIm.assign (hRe.size(), 0.0f);
    for (int k = 0; k < sends; ++k)
    {
        const auto& r = responses[(size_t) k];
        for (int c = 0; c < 2; ++c)
        {
            // A one-channel response feeds both output channels.
            const float* h = r.getReadPointer (std::min (c, r.getNumChannels() - 1));
            for (int p = 0; p < parts; ++p)
            {
                std::fill (workRe.begin(), workRe.end(), 0.0f);
                std::fill (workIm.begin(), workIm.end(), 0.0f);
                // For a response shorter than the longest, later parts get a count of zero or
                // less, so copy_n copies nothing and their spectra stay zero.
                const int from = p * block, count = std::min (block, r.getNumSamples() - from);
                std::copy_n (h + from, count, workRe.begin());
                fft.forward (workRe.data(), workIm.data());
                float* re = response (hRe, k, c, p);
                float* im = response (hIm, k, c, p);
                for (int b = 0; b < bins; ++b)
                {
                    // Folding 1 / size into the responses here spares a scaling pass after every
                    // inverse transform.
                    re[b] = workRe[(size_t) b] * scale;
                    im[b] = workIm[(size_t) b] * scale;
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
    // Starts at the first sample of a block with empty history and overlap.
    reset();
}

// Clears only signal state; the response spectra stay, so playback can restart without preparing
// again.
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
    // Not prepared, or prepared with no sends, gives silence.
    if (sends == 0 || fft.size() == 0)
    {
        FVO::clear (outL, n);
        FVO::clear (outR, n);
        return;
    }
    int done = 0;
    while (done < n)
    {
        // A run never crosses a block boundary, so each pass of the loop fills part of exactly one
        // block.
        const int count = std::min (n - done, block - pos);
        for (int k = 0; k < sends; ++k)
            FVO::copy (input.data() + (size_t) (k * block + pos), in[k] + done, count);
        // At a block start the history holds every finished block, so the later partitions' share
        // is summed once here and reused by every run of this block.
        if (pos == 0)
            sumEarlierBlocks();
        // Each run transforms the whole block so far and inverts it again, however short the run.
        // That is one forward transform per pair of sends and one inverse per run.
        takeSpectra();
        inverseInto (count, outL + done, outR + done);
        pos += count;
        done += count;
        // Must follow inverseInto, because finishBlock reads the second half of the inverse left
        // in the work arrays.
        if (pos == block)
            finishBlock();
    }
}

// Spectra of the block so far (zeros after pos), two real sends per complex transform.
void RoomConvolver::takeSpectra() noexcept
{
    // With an odd count the last send goes alone with a zero imaginary part. For example, three
    // sends pair as 0 with 1, then 2 alone.
    for (int k = 0; k < sends; k += 2)
    {
        const float* a = input.data() + (size_t) (k * block);
        const float* b = k + 1 < sends ? input.data() + (size_t) ((k + 1) * block) : nullptr;
        std::copy_n (a, block, workRe.begin());
        if (b != nullptr)
            std::copy_n (b, block, workIm.begin());
        else
            std::fill_n (workIm.begin(), block, 0.0f);
        // Zero padding up to size keeps the linear convolution from wrapping.
        std::fill (workRe.begin() + block, workRe.end(), 0.0f);
        std::fill (workIm.begin() + block, workIm.end(), 0.0f);
        fft.forward (workRe.data(), workIm.data());

        // Z = A + iB for real a and b: A = (Z[f] + conj Z[-f]) / 2, B = (Z[f] - conj Z[-f]) / 2i.
        float* ar = curRe.data() + (size_t) (k * bins);
        float* ai = curIm.data() + (size_t) (k * bins);
        for (int f = 0; f < bins; ++f)
        {
            // Index of the mirrored bin: 0 for f = 0, block for the top bin, and 1023 for f = 1
            // when size is 1024.
            const auto g = (size_t) ((size - f) % size);
            const float zr = workRe[(size_t) f], zi = workIm[(size_t) f];
            const float cr = workRe[g], ci = -workIm[g];
            ar[f] = 0.5f * (zr + cr);
            ai[f] = 0.5f * (zi + ci);
            if (b != nullptr)
            {
                // Dividing D = Z[f] - conj Z[-f] by 2i gives real part Im D / 2 and imaginary part
                // -Re D / 2.
                curRe[(size_t) ((k + 1) * bins + f)] = 0.5f * (zi - ci);
                curIm[(size_t) ((k + 1) * bins + f)] = -0.5f * (zr - cr);
            }
        }
    }
}

// At a block start: every earlier block through the parts of the responses that reach this block.
void RoomConvolver::sumEarlierBlocks() noexcept
{
    // Rebuilt from zero at each block start; with a single part it stays zero.
    std::fill (prevRe.begin(), prevRe.end(), 0.0f);
    std::fill (prevIm.begin(), prevIm.end(), 0.0f);
    for (int p = 1; p < parts; ++p)
    {
        // Part p applies to the block p blocks back, and newest is the block just finished, so p =
        // 1 uses newest. With parts 4 and newest 0, p = 3 reads slot (0 - 2 + 4) % 4 = 2.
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
    // Copied rather than summed into prev, so each later run of the same block starts again from
    // the earlier blocks alone.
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
    // Packs both real outputs into one spectrum W = L + iR. Kept bins get W[f] = (lr - ri) + i(li
    // + rr), and mirrored bins use the conjugates, giving (lr + ri) + i(rr - li). The inverse then
    // holds left in the real part and right in the imaginary part.
    for (int f = 0; f < bins; ++f)
    {
        workRe[(size_t) f] = lr[f] - ri[f];
        workIm[(size_t) f] = li[f] + rr[f];
    }
    // Bins 0 and block come from the loop above; this loop fills indices size - 1 down to block +
    // 1.
    for (int f = 1; f < block; ++f)
    {
        workRe[(size_t) (size - f)] = lr[f] + ri[f];
        workIm[(size_t) (size - f)] = rr[f] - li[f];
    }
    fft.inverse (workRe.data(), workIm.data());

    // Only samples pos to pos + n are new: earlier ones were written by earlier runs, and later
    // ones still lack input. overlap adds the previous block's tail.
    for (int i = 0; i < n; ++i)
    {
        outL[i] = workRe[(size_t) (pos + i)] + overlap[(size_t) (pos + i)];
        outR[i] = workIm[(size_t) (pos + i)] + overlap[(size_t) (block + pos + i)];
    }
}

void RoomConvolver::finishBlock() noexcept
{
    for (int i = 0; i < block; ++i)
    {
        // Second half of the full block's inverse: the output of this and earlier blocks that
        // falls into the next block.
        overlap[(size_t) i] = workRe[(size_t) (block + i)];
        overlap[(size_t) (block + i)] = workIm[(size_t) (block + i)];
    }
    // The ring advances before storing, so newest is the block just finished, as sumEarlierBlocks
    // expects.
    newest = (newest + 1) % parts;
    for (int k = 0; k < sends; ++k)
    {
        std::copy_n (curRe.data() + k * bins, bins, history (xRe, k, newest));
        std::copy_n (curIm.data() + k * bins, bins, history (xIm, k, newest));
    }
    // takeSpectra relies on zeros after pos in the next block.
    std::fill (input.begin(), input.end(), 0.0f);
    pos = 0;
}
} // namespace bnrl
