#pragma once

#include "dsp/Voicing.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The ten host parameters, their host texts both ways, and the upper-case display texts the
// editor shows on its knobs and keys.
class BNRLParams
{
public:
    // Parameter IDs in layout order; this is also the index order of every snapshot.
    static constexpr const char* ids[10] = { "direction", "height", "orbit", "sync", "room",
                                             "focus",     "mix",    "input", "output", "bypass" };
    static constexpr int count = 10;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    static juce::String percentText (float value);
    static juce::String dbText (float value);
    static juce::String directionText (float degrees);
    static juce::String heightText (float degrees);
    static juce::String signedDegrees (float degrees);
    static juce::String heightMeaning (float degrees);
    static juce::String orbitText (int index, bool sync);
    static juce::String focusMeaning (float focus);

    // Host texts and parsers, public so the tests and the renderer use the same ones.
    static juce::String percentHostText (float value);
    static juce::String decibelHostText (float value);
    static float parsePercent (const juce::String& text);
    static float parseDecibels (const juce::String& text);
    static float parseAngle (const juce::String& text);

    // Rounding helpers: halves to even, and one decimal with halves away from zero.
    static int nearestInteger (double value);
    static juce::String oneDecimal (double value);

private:
    static juce::AudioParameterFloatAttributes percent();
    static juce::AudioParameterFloatAttributes decibels();
    static juce::AudioParameterFloatAttributes degrees (juce::String (*text) (float));
};
