#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "dsp/Fft.h"

#include <vector>

namespace bnrl
{
// Zero-latency, uniformly partitioned convolution of up to four mono sends, each with its own
// stereo response, summed into one stereo output. Two real sends share one complex FFT, and the
// two output channels share one inverse FFT, so a run costs one transform each way per pair of
// sends instead of one per send and channel.
class RoomConvolver
{
public:
    static constexpr int maxSends = 4;

    // responses: one 2-channel buffer per send; maxBlock: the longest run (not for the audio thread).
    void prepare (const std::vector<juce::AudioBuffer<float>>& responses, int maxBlock);
    void reset() noexcept;

    int sendCount() const noexcept { return sends; }
    int blockLength() const noexcept { return block; }

    // Convolves n samples of every send and writes the summed stereo result.
    void process (const float* const* in, int n, float* outL, float* outR) noexcept;

private:
    void takeSpectra() noexcept;
    void sumEarlierBlocks() noexcept;
    void inverseInto (int n, float* outL, float* outR) noexcept;
    void finishBlock() noexcept;
    float* response (std::vector<float>& parts, int send, int channel, int part) noexcept;
    float* history (std::vector<float>& parts, int send, int slot) noexcept;

    int sends = 0, block = 0, size = 0, bins = 0, parts = 0;
    int pos = 0, newest = 0;
    Fft fft;
    std::vector<float> hRe, hIm;           // [send][channel][part][bin], scaled by 1 / size
    std::vector<float> xRe, xIm;           // past block spectra, [send][slot][bin], a ring of parts
    std::vector<float> curRe, curIm;       // spectrum of the block in progress, [send][bin]
    std::vector<float> prevRe, prevIm;     // earlier blocks through later parts, [channel][bin]
    std::vector<float> yRe, yIm;           // [channel][bin]
    std::vector<float> input;              // [send][block], zeros after pos
    std::vector<float> overlap;            // [channel][block]
    std::vector<float> workRe, workIm;     // one transform, in place
};
} // namespace bnrl
