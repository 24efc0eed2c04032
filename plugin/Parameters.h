#pragma once

#include "dsp/Voicing.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <string_view>

// The ten host parameters, their host texts both ways, and the upper-case display texts the
// editor shows on its knobs and keys.
class BNRLParams
{
public:
    // Parameter IDs in layout order; this is also the index order of every snapshot. The one
    // place the order is written: everything else looks an ID up here.
    static constexpr int count = 10;
    static constexpr const char* ids[count] = { "direction", "height", "orbit", "sync", "room",
                                                "focus",     "mix",    "input", "output", "bypass" };

    // The place of an ID in that order, or -1.
    static constexpr int indexOf (std::string_view id)
    {
        for (int i = 0; i < count; ++i)
            if (id == ids[i])
                return i;
        return -1;
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    static juce::String percentText (float value);
    static juce::String dbText (float value);
    static juce::String directionText (float degrees);
    static juce::String heightText (float degrees);
    static juce::String signedDegrees (float degrees);
    static juce::String degreeSign();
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
    static std::unique_ptr<juce::RangedAudioParameter> createParameter (std::string_view id);
    static juce::AudioParameterFloatAttributes percent();
    static juce::AudioParameterFloatAttributes decibels();
    static juce::AudioParameterFloatAttributes degrees (juce::String (*text) (float));
};
