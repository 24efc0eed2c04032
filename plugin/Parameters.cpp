/*
 * Creates the plug-in's parameters by name, with the texts they show and the parsing of typed text
 * back. The angle texts serve host and window alike; percent and decibel texts have host forms
 * with units and window forms derived from them. All rounding goes through nearestInteger and
 * oneDecimal, which turn non-finite values into 0 and clamp huge ones first.
 */
#include "plugin/Parameters.h"

#include "presets/DecimalText.h"

#include <cmath>

namespace
{
using Range = juce::NormalisableRange<float>;

// The leading decimal number of a text, 0 when there is none ("+3.5 dB" gives 3.5).
float leadingNumber (const juce::String& text) { return (float) DecimalText::leadingOr (text.trim(), 0.0); }
} // namespace

int BNRLParams::nearestInteger (double value)
{
    if (! std::isfinite (value))
        return 0;
    // With ties to even, 2.5 gives 2 and 3.5 gives 4; the clamp keeps the cast inside int's range.
    return (int) std::nearbyint (juce::jlimit (-1.0e9, 1.0e9, value)); // default mode: halves to even
}

juce::String BNRLParams::oneDecimal (double value)
{
    if (! std::isfinite (value))
        value = 0.0;
    const double tenths = std::round (juce::jlimit (-1.0e12, 1.0e12, value) * 10.0); // halves away from zero
    // -0.04 rounds to -0.0, which equals 0 here and is written 0.0, never -0.0.
    if (tenths == 0.0)
        return "0.0";
    return juce::String (tenths / 10.0, 1);
}

juce::String BNRLParams::percentHostText (float value)
{
    return juce::String (nearestInteger (value * 100.0)) + " %";
}

juce::String BNRLParams::decibelHostText (float value)
{
    const auto text = oneDecimal (value);
    // Zero gets no sign: 3.46 gives +3.5 dB, 0.01 gives 0.0 dB, -2 gives -2.0 dB.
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
    // Words the text functions produce map straight back; otherwise LEFT or DOWN anywhere makes
    // the number negative whatever its sign, so 30 LEFT and -30 LEFT both give -30.
    if (upper.contains ("LEFT") || upper.contains ("DOWN"))
        return -std::abs (value);
    return value;
}

juce::String BNRLParams::percentText (float value) { return percentHostText (value); }

juce::String BNRLParams::dbText (float value)
{
    // Drops the lower-case unit but keeps the space before it: +3.5 dB becomes +3.5 DB.
    return decibelHostText (value).dropLastCharacters (2) + "DB";
}

juce::String BNRLParams::directionText (float degrees)
{
    const int a = nearestInteger (degrees);
    if (a == 0)
        return "FRONT";
    // Both ends of the range read BEHIND; -90 gives 90 with LEFT.
    if (std::abs (a) >= 180)
        return "BEHIND";
    return juce::String (std::abs (a)) + degreeSign() + (a > 0 ? " RIGHT" : " LEFT");
}

juce::String BNRLParams::heightText (float degrees)
{
    const int a = nearestInteger (degrees);
    if (a == 0)
        return "LEVEL";
    if (a >= 90)
        return "OVERHEAD";
    // -40, the lowest height, gives 40 with DOWN.
    return juce::String (std::abs (a)) + degreeSign() + (a > 0 ? " UP" : " DOWN");
}

juce::String BNRLParams::signedDegrees (float degrees)
{
    const int a = nearestInteger (degrees);
    // Only positives gain a sign: 12.6 gives +13 and -4 gives -4, each followed by degreeSign().
    return (a > 0 ? "+" : "") + juce::String (a) + degreeSign();
}

juce::String BNRLParams::degreeSign() { return juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")); }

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
    // Indices past 6 use entry 6, the last of the seven names.
    const int i = juce::jmin (index, 6);
    if (sync)
        return juce::String (bnrl::voicing::orbitNames[i]).toUpperCase();
    // Unsynced, each bar counts as 4 × 60 / 120 = 2 seconds: 0.25 bars gives 0.5 SEC, 3 bars gives
    // 6 SEC.
    const double seconds = bnrl::voicing::orbitBars[i] * 4.0 * 60.0 / 120.0;
    const auto number = seconds < 1.0 ? oneDecimal (seconds) : juce::String (nearestInteger (seconds));
    return number + " SEC";
}

juce::String BNRLParams::focusMeaning (float focus)
{
    // Within 0.005 of either end reads as that end: 0.996 gives HEADPHONES.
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

// Only the display text differs among the angle parameters; all parse with parseAngle.
juce::AudioParameterFloatAttributes BNRLParams::degrees (juce::String (*text) (float))
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (degreeSign())
        .withStringFromValueFunction ([text] (float v, int) { return text (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parseAngle (t); });
}

std::unique_ptr<juce::RangedAudioParameter> BNRLParams::createParameter (std::string_view name)
{
    using namespace bnrl::voicing;
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    // Each ID carries version hint 1.
    const juce::ParameterID id { juce::String (name.data(), name.size()), 1 };
    if (name == "direction")
        return std::make_unique<Float> (id, "Direction", Range (-180.0f, 180.0f), defaultDirection, degrees (&directionText));
    if (name == "height")
        return std::make_unique<Float> (id, "Height", Range (-40.0f, 90.0f), defaultHeight, degrees (&heightText));
    // Its items are the first seven entries of orbitNames.
    if (name == "orbit")
        return std::make_unique<juce::AudioParameterChoice> (id, "Orbit", juce::StringArray (orbitNames, 7), defaultOrbit);
    if (name == "sync")
        return std::make_unique<Bool> (id, "Sync", defaultSync);
    if (name == "room")
        return std::make_unique<Float> (id, "Room", Range (0.0f, 1.0f), defaultRoom, percent());
    if (name == "focus")
        return std::make_unique<Float> (id, "Focus", Range (0.0f, 1.0f), defaultFocus, percent());
    if (name == "mix")
        return std::make_unique<Float> (id, "Mix", Range (0.0f, 1.0f), defaultMix, percent());
    if (name == "input")
        return std::make_unique<Float> (id, "Input", Range (-24.0f, 24.0f), 0.0f, decibels());
    if (name == "output")
        return std::make_unique<Float> (id, "Output", Range (-24.0f, 24.0f), 0.0f, decibels());
    if (name == "bypass")
        return std::make_unique<Bool> (id, "Bypass", false);
    // An unknown name gives an empty pointer, which createLayout asserts against.
    return {};
}

juce::AudioProcessorValueTreeState::ParameterLayout BNRLParams::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Parameters are added in the order of ids.
    for (const auto* id : ids)
    {
        auto parameter = createParameter (id);
        jassert (parameter != nullptr); // every ID in the order has a parameter
        layout.add (std::move (parameter));
    }
    return layout;
}
