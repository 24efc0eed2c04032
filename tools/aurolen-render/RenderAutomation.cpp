/*
 * Turns the command line's automation lanes into per-sample parameter values and sets them on the
 * processor during a render. check validates lanes against the processor's parameters, and prepare
 * converts each point's time to a sample and its text to the parameter's own value. While
 * rendering, applyAt and nextChange are called in turn: the first sets every track's value at a
 * sample, the second says how far the caller may process before any value moves. Each track's
 * valueAt and nextRampStep supply those two answers.
 */
#include "tools/aurolen-render/RenderAutomation.h"

#include "tools/aurolen-render/RenderParameterText.h"
#include "tools/aurolen-render/RenderSetup.h"

#include <cmath>
#include <limits>

namespace
{
// Choice and bool parameters count as stepped: they jump to each point's value rather than glide.
bool isStepped (juce::RangedAudioParameter& p)
{
    return dynamic_cast<juce::AudioParameterChoice*> (&p) != nullptr
           || dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr;
}
} // namespace

juce::String RenderAutomation::check (juce::AudioProcessor& processor,
                                      const std::vector<RenderOptions::AutomationLane>& lanes)
{
    for (const auto& lane : lanes)
    {
        auto* parameter = RenderSetup::findParameter (processor, lane.id);
        if (parameter == nullptr)
            return "--automate names \"" + lane.id + "\", which is not a parameter of the plug-in.";
        // Only the part of the parameter's complaint after " must be " is kept, prefixed with this
        // lane's id and the point's time.
        for (const auto& point : lane.points)
            if (auto problem = RenderParameterText::check (*parameter, point.text); problem.isNotEmpty())
                return "--automate " + lane.id + ": the value at " + juce::String (point.seconds) + " s must be "
                       + problem.fromFirstOccurrenceOf (" must be ", false, false);
    }
    return {};
}

void RenderAutomation::prepare (juce::AudioProcessor& processor,
                                const std::vector<RenderOptions::AutomationLane>& lanes, double sampleRate)
{
    tracks.clear();
    for (const auto& lane : lanes)
    {
        Track track;
        track.parameter = RenderSetup::findParameter (processor, lane.id);
        // Lanes with an unknown id or no points are dropped, so every kept track has a parameter
        // and at least one point.
        if (track.parameter == nullptr || lane.points.empty())
            continue;
        track.stepped = isStepped (*track.parameter);
        for (const auto& point : lane.points)
        {
            const auto normalised = RenderParameterText::normalisedValue (*track.parameter, point.text);
            // Example: 1.5 s at 48000 Hz rounds to sample 72000; the value is stored in the
            // parameter's own units.
            track.points.push_back ({ (juce::int64) std::llround (point.seconds * sampleRate),
                                      track.parameter->convertFrom0to1 (normalised) });
        }
        tracks.push_back (std::move (track));
    }
}

// The scan runs from the last point back to the latest one at or before the sample. Because b
// therefore lies strictly after a, points sharing a time never cause a division by zero. Example:
// points (0, 0) and (48000, -90) give -22.5 at sample 12000.
float RenderAutomation::Track::valueAt (juce::int64 sample) const
{
    if (sample < points.front().sample)
        return points.front().value;
    for (size_t i = points.size(); i-- > 0;)
    {
        if (points[i].sample > sample)
            continue;
        if (stepped || i + 1 == points.size())
            return points[i].value;
        const auto& a = points[i];
        const auto& b = points[i + 1];
        const auto t = (double) (sample - a.sample) / (double) (b.sample - a.sample);
        return (float) (a.value + (b.value - a.value) * t);
    }
    return points.front().value;
}

// Example: a glide starting at sample 1000 returns 1032 for sample 1010, and 1064 for sample 1032.
// Flat segments, where both ends are equal, are not stepped.
juce::int64 RenderAutomation::Track::nextRampStep (juce::int64 sample) const
{
    // Glides are updated on a fixed grid from their first point, whatever the block size.
    if (! stepped)
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (points[i].sample <= sample && sample < points[i + 1].sample && points[i].value != points[i + 1].value)
                return points[i].sample + ((sample - points[i].sample) / rampStep + 1) * rampStep;
    return std::numeric_limits<juce::int64>::max();
}

// setValueNotifyingHost is called only when the normalised value differs, so unchanged parameters
// are not re-sent for every part.
void RenderAutomation::applyAt (juce::int64 sample) const
{
    for (const auto& track : tracks)
    {
        const auto normalised = track.parameter->convertTo0to1 (track.valueAt (sample));
        if (track.parameter->getValue() != normalised)
            track.parameter->setValueNotifyingHost (normalised);
    }
}

// Takes the earliest of limit, each track's next ramp step and each track's first point after
// sample. The final max keeps the answer at least sample + 1.
juce::int64 RenderAutomation::nextChange (juce::int64 sample, juce::int64 limit) const
{
    auto next = limit;
    for (const auto& track : tracks)
    {
        next = std::min (next, track.nextRampStep (sample));
        for (const auto& point : track.points)
            if (point.sample > sample)
            {
                next = std::min (next, point.sample);
                break;
            }
    }
    return std::max (next, sample + 1);
}
