#pragma once

#include "tools/aurolen-render/RenderOptions.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

// Parameter automation over the render, as a host's automation lanes would play it: each lane's
// points are set at their own samples; between two points a continuous parameter glides in a
// straight line of its own value (degrees, percent, dB), updated every rampStep samples, while a
// choice or a switch holds until the next point. Before the first point a lane holds that point's
// value, after the last it keeps the last.
class RenderAutomation
{
public:
    static constexpr int rampStep = 32;

    // Checks every lane against the processor: an empty text when all pass, else the sentence for
    // the first that fails (an unknown parameter or a value the parameter refuses).
    static juce::String check (juce::AudioProcessor& processor, const std::vector<RenderOptions::AutomationLane>& lanes);

    // Resolves lanes that passed check() for a render at the sample rate.
    void prepare (juce::AudioProcessor& processor, const std::vector<RenderOptions::AutomationLane>& lanes,
                  double sampleRate);

    bool isEmpty() const noexcept { return tracks.empty(); }
    // Sets every automated parameter to its value at the sample, as the host would.
    void applyAt (juce::int64 sample) const;
    // The first sample after `sample` where some automated value changes, or `limit` if none does before.
    juce::int64 nextChange (juce::int64 sample, juce::int64 limit) const;

private:
    struct Point
    {
        juce::int64 sample = 0;
        float value = 0.0f; // the parameter's own value (not normalised)
    };

    struct Track
    {
        juce::RangedAudioParameter* parameter = nullptr;
        bool stepped = false;
        std::vector<Point> points;

        float valueAt (juce::int64 sample) const;
        // The next sample after `sample` where a glide in progress takes its next value.
        juce::int64 nextRampStep (juce::int64 sample) const;
    };

    std::vector<Track> tracks;
};
