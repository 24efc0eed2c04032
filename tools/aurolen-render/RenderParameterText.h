#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Turns a parameter text from the command line into the parameter's normalised value through the
// parameter's own text parser, so the renderer accepts what a host accepts. Unlike a host, which
// clamps anything it is given, texts that are not values of the parameter and values outside its
// range are refused with one sentence.
class RenderParameterText
{
public:
    // Returns an empty text when the text is a value of the parameter, else the sentence.
    static juce::String check (juce::RangedAudioParameter& parameter, const juce::String& text);

    // The normalised value the host would set for a text that passed check().
    static float normalisedValue (juce::RangedAudioParameter& parameter, const juce::String& text);

private:
    static juce::String canonicalText (juce::RangedAudioParameter& parameter, const juce::String& text);
    static bool isAngle (juce::RangedAudioParameter& parameter);
    static bool matchesNumberWithUnit (juce::RangedAudioParameter& parameter, const juce::String& text);
    static float realValue (juce::RangedAudioParameter& parameter, const juce::String& text);
    static juce::String accepted (juce::RangedAudioParameter& parameter);
};
