#pragma once

#include "tools/aurolen-render/RenderAutomation.h"
#include "tools/aurolen-render/RenderPlayHead.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// Drives a processor over a whole file the way a host does: bus layout matching the input,
// rate and block size, prepare, one processBlock per block with a play head, release.
// The processor's reported latency is removed: the first output sample lines up with the first
// input sample. The input is followed by silence for the processor's tail, so the output is the
// input's length plus the tail (rounded to samples), with nothing of the effect cut off.
// Automation times count from the first input sample; a block is split where a value changes,
// so each change reaches the processor on its own sample.
class OfflineRender
{
public:
    struct Result
    {
        juce::String error;            // empty on success
        juce::int64 outputSamples = 0;
        int latencySamples = 0;
        int tailSamples = 0;
        float peak[2] {};              // linear peak per output channel
        double wallSeconds = 0.0;
    };

    using Progress = std::function<void (double fraction)>;

    static Result run (juce::AudioProcessor& processor, juce::AudioFormatReader& reader,
                       juce::AudioFormatWriter& writer, int blockSize,
                       const RenderPlayHead::Transport& transport, const Progress& progress = {},
                       const RenderAutomation* automation = nullptr);

private:
    static bool setLayout (juce::AudioProcessor& processor, int inputChannels);
    static void readInput (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& input,
                           juce::AudioBuffer<float>& block, juce::int64 position, int numSamples);
    static void processSplitAtChanges (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block,
                                       juce::int64 position, RenderPlayHead& playHead,
                                       const RenderAutomation* automation);
    static void trackPeaks (const juce::AudioBuffer<float>& block, int start, int numSamples, float* peak);
};
