/*
 * Reports a fixed-tempo transport to the plug-in. moveTo stores the sample count at the start of
 * each block, and getPosition derives every field from that count and the Transport at call time,
 * so nothing accumulates between calls.
 */
#include "tools/aurolen-render/RenderPlayHead.h"

#include <cmath>

RenderPlayHead::RenderPlayHead (Transport t, double rate) : transport (t), sampleRate (rate) {}

void RenderPlayHead::moveTo (juce::int64 samplesRendered) { samples = samplesRendered; }

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    // A stopped transport stays where it was put; a playing one moves with the audio.
    const juce::int64 elapsed = transport.playing ? samples : 0;
    // Example: 96000 samples at 48000 Hz is 2 s; at 120 bpm from startPpq 0 that gives ppq 4. In
    // 6/8 a bar is 3 quarter notes, so the bar is floor(4/3) = 1 and the last bar started at ppq
    // 3.
    const double seconds = (double) elapsed / sampleRate;
    const double ppq = transport.startPpq + seconds * transport.bpm / 60.0;
    const double quarterNotesPerBar = transport.numerator * 4.0 / transport.denominator;
    const double bar = std::floor (ppq / quarterNotesPerBar);

    PositionInfo info;
    info.setBpm (transport.bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport.numerator, transport.denominator });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (bar * quarterNotesPerBar);
    info.setBarCount ((juce::int64) bar);
    // The start position converted to time: startPpq 8 at 120 bpm is 4 s, which is 192000 samples
    // at 48000 Hz, plus the elapsed samples.
    info.setTimeInSamples ((juce::int64) std::llround (transport.startPpq * 60.0 / transport.bpm * sampleRate) + elapsed);
    info.setTimeInSeconds (transport.startPpq * 60.0 / transport.bpm + seconds);
    info.setIsPlaying (transport.playing);
    return info;
}
