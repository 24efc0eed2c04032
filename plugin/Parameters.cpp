#include "plugin/Parameters.h"

#include "plugin/DecimalText.h"

#include <cmath>

namespace
{
using Range = juce::NormalisableRange<float>;

// The leading decimal number of a text, 0 when there is none ("+3.5 dB" gives 3.5).
float leadingNumber (const juce::String& text) { return (float) DecimalText::leadingOr (text.trim(), 0.0); }

juce::String withUnit (const juce::String& number, const char* unit)
{
    return number + unit;
}
} // namespace

int BNRLParams::nearestInteger (double value)
{
    if (! std::isfinite (value))
        return 0;
    return (int) std::nearbyint (juce::jlimit (-1.0e9, 1.0e9, value)); // default mode: halves to even
}

juce::String BNRLParams::oneDecimal (double value)
{
    if (! std::isfinite (value))
        value = 0.0;
    const double tenths = std::round (juce::jlimit (-1.0e12, 1.0e12, value) * 10.0); // halves away from zero
    if (tenths == 0.0)
        return "0.0";
    return juce::String (tenths / 10.0, 1);
}

void BNRLParams::setInGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

juce::String BNRLParams::percentHostText (float value)
{
    return juce::String (nearestInteger (value * 100.0)) + " %";
}

juce::String BNRLParams::decibelHostText (float value)
{
    const auto text = oneDecimal (value);
    const bool positive = ! text.startsWithChar ('-') && text != "0.0";
    return (positive ? "+" : "") + text + " dB";
}

float BNRLParams::parsePercent (const juce::String& text) { return leadingNumber (text) / 100.0f; }

float BNRLParams::parseDecibels (const juce::String& text) { return leadingNumber (text); }

float BNRLParams::parseAngle (const juce::String& text)
{
    const auto upper = text.trim().toUpperCase();
    if (upper == "FRONT" || upper == "LEVEL")
        return 0.0f;
    if (upper == "BEHIND")
        return 180.0f;
    if (upper == "OVERHEAD")
        return 90.0f;
    const float value = leadingNumber (upper);
    if (upper.contains ("LEFT") || upper.contains ("DOWN"))
        return -std::abs (value);
    return value;
}

juce::String BNRLParams::percentText (float value) { return percentHostText (value); }

juce::String BNRLParams::dbText (float value)
{
    return decibelHostText (value).dropLastCharacters (2) + "DB";
}

juce::String BNRLParams::directionText (float degrees)
{
    const int a = nearestInteger (degrees);
    if (a == 0)
        return "FRONT";
    if (std::abs (a) >= 180)
        return "BEHIND";
    return juce::String (std::abs (a)) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")) + (a > 0 ? " RIGHT" : " LEFT");
}

juce::String BNRLParams::heightText (float degrees)
{
    const int a = nearestInteger (degrees);
    if (a == 0)
        return "LEVEL";
    if (a >= 90)
        return "OVERHEAD";
    return juce::String (std::abs (a)) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")) + (a > 0 ? " UP" : " DOWN");
}

juce::String BNRLParams::signedDegrees (float degrees)
{
    const int a = nearestInteger (degrees);
    return (a > 0 ? "+" : "") + juce::String (a) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String BNRLParams::heightMeaning (float degrees)
{
    const int a = nearestInteger (degrees);
    if (a == 0)
        return "LEVEL";
    if (a >= 90)
        return "OVERHEAD";
    return a > 0 ? "ABOVE" : "BELOW";
}

juce::String BNRLParams::orbitText (int index, bool sync)
{
    if (index <= 0)
        return "OFF";
    const int i = juce::jmin (index, 6);
    if (sync)
        return juce::String (bnrl::voicing::orbitNames[i]).toUpperCase();
    const double seconds = bnrl::voicing::orbitBars[i] * 4.0 * 60.0 / 120.0;
    const auto number = seconds < 1.0 ? oneDecimal (seconds) : juce::String (nearestInteger (seconds));
    return number + " SEC";
}

juce::String BNRLParams::focusMeaning (float focus)
{
    if (focus >= 0.995f)
        return "HEADPHONES";
    if (focus <= 0.005f)
        return "SPEAKERS";
    return "BLEND";
}

juce::AudioParameterFloatAttributes BNRLParams::percent()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("%")
        .withStringFromValueFunction ([] (float v, int) { return percentHostText (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parsePercent (t); });
}

juce::AudioParameterFloatAttributes BNRLParams::decibels()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("dB")
        .withStringFromValueFunction ([] (float v, int) { return decibelHostText (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parseDecibels (t); });
}

juce::AudioParameterFloatAttributes BNRLParams::degrees (juce::String (*text) (float))
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")))
        .withStringFromValueFunction ([text] (float v, int) { return text (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parseAngle (t); });
}

juce::AudioProcessorValueTreeState::ParameterLayout BNRLParams::createLayout()
{
    using namespace bnrl::voicing;
    auto id = [] (const char* name) { return juce::ParameterID { name, 1 }; };
    juce::StringArray orbitChoices;
    for (auto* name : orbitNames)
        orbitChoices.add (name);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("direction"), "Direction", Range (-180.0f, 180.0f), defaultDirection, degrees (&directionText)),
                std::make_unique<juce::AudioParameterFloat> (id ("height"), "Height", Range (-40.0f, 90.0f), defaultHeight, degrees (&heightText)),
                std::make_unique<juce::AudioParameterChoice> (id ("orbit"), "Orbit", orbitChoices, defaultOrbit),
                std::make_unique<juce::AudioParameterBool> (id ("sync"), "Sync", defaultSync),
                std::make_unique<juce::AudioParameterFloat> (id ("room"), "Room", Range (0.0f, 1.0f), defaultRoom, percent()),
                std::make_unique<juce::AudioParameterFloat> (id ("focus"), "Focus", Range (0.0f, 1.0f), defaultFocus, percent()),
                std::make_unique<juce::AudioParameterFloat> (id ("mix"), "Mix", Range (0.0f, 1.0f), defaultMix, percent()),
                std::make_unique<juce::AudioParameterFloat> (id ("input"), "Input", Range (-24.0f, 24.0f), 0.0f, decibels()),
                std::make_unique<juce::AudioParameterFloat> (id ("output"), "Output", Range (-24.0f, 24.0f), 0.0f, decibels()),
                std::make_unique<juce::AudioParameterBool> (id ("bypass"), "Bypass", false));
    return layout;
}
