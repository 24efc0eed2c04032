#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The transport the renderer reports to the plug-in, as a host's play head would: a fixed tempo
// and time signature, and a position that advances with the rendered samples while playing.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    struct Transport
    {
        double bpm = 120.0;
        int numerator = 4, denominator = 4;
        bool playing = false;
        double startPpq = 0.0;
    };

    RenderPlayHead (Transport transport, double sampleRate);

    // Moves the play head to the block that starts this many samples into the render.
    void moveTo (juce::int64 samplesRendered);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    Transport transport;
    double sampleRate;
    juce::int64 samples = 0;
};
