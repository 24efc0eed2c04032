/*
 * Checks a command-line text against one parameter and converts it to that parameter's normalised
 * value. canonicalText first reduces the text by kind: a choice name, a boolean word, an angle
 * keyword, or a number with the parameter's unit. check then parses numeric kinds and tests the
 * result against the range, with a small tolerance. normalisedValue passes the same canonical text
 * to the parameter's own getValueForText, so it relies on check having passed first.
 */
#include "tools/aurolen-render/RenderParameterText.h"

#include "plugin/Parameters.h"
#include <regex>

namespace
{
bool isBool (juce::RangedAudioParameter& p) { return dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr; }

juce::AudioParameterChoice* asChoice (juce::RangedAudioParameter& p)
{
    return dynamic_cast<juce::AudioParameterChoice*> (&p);
}

juce::String rangeText (juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    // Percent parameters show their range multiplied by 100: a 0 to 1 range reads as 0 to 100 with
    // the % label. The degree label is written with no space before it, other labels with one.
    const float scale = p.getLabel() == "%" ? 100.0f : 1.0f;
    const auto label = p.getLabel();
    const auto separator = label == BNRLParams::degreeSign() ? juce::String() : juce::String (" ");
    return juce::String (range.start * scale) + separator + label + " to " + juce::String (range.end * scale)
           + separator + label;
}

bool isAngleKeyword (const juce::String& upper)
{
    return upper == "FRONT" || upper == "BEHIND" || upper == "LEVEL" || upper == "OVERHEAD";
}
} // namespace

bool RenderParameterText::isAngle (juce::RangedAudioParameter& p) { return p.getLabel() == BNRLParams::degreeSign(); }

juce::String RenderParameterText::canonicalText (juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto trimmed = text.trim();
    if (auto* choice = asChoice (p))
    {
        // Returns the spelling stored in the choice list, so any case typed on the command line
        // reaches the parser in that form.
        for (auto& name : choice->choices)
            if (name.equalsIgnoreCase (trimmed))
                return name;
        return {};
    }
    if (isBool (p))
    {
        // Returns the word as it appears in this list, so "ON" reaches getValueForText as "on".
        for (auto* word : { "on", "off", "yes", "no", "true", "false", "1", "0" })
            if (trimmed.equalsIgnoreCase (word))
                return juce::String (word);
        return {};
    }
    // Keywords pass through as typed; they are compared in upper case, so "behind" and "Behind"
    // both pass.
    if (isAngle (p) && isAngleKeyword (trimmed.toUpperCase()))
        return trimmed;
    return matchesNumberWithUnit (p, trimmed) ? trimmed : juce::String();
}

// A number, optionally followed by the parameter's unit and, for angles, a side or a height word.
bool RenderParameterText::matchesNumberWithUnit (juce::RangedAudioParameter& p, const juce::String& text)
{
    // The pattern runs over the upper-cased UTF-8 text as a std::string, so the angle unit is
    // matched as raw bytes. Labels other than angle, % and dB get an empty unit and accept only a
    // bare number. Examples: "-12.5 dB" becomes "-12.5 DB" and matches; ".5" and "5." both match
    // the number part.
    std::string unit;
    if (isAngle (p))
        unit = "(\xc2\xb0)?\\s*(LEFT|RIGHT|UP|DOWN)?";
    else if (p.getLabel() == "%")
        unit = "%?";
    else if (p.getLabel() == "dB")
        unit = "(DB)?";
    static const std::string number = "[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)";
    const std::regex pattern ("^" + number + "\\s*" + unit + "$");
    return std::regex_match (text.toUpperCase().toStdString(), pattern);
}

// check compares this result with the normalisable range, so each branch must give a value in the
// range's own units; the last branch maps back out of 0..1.
float RenderParameterText::realValue (juce::RangedAudioParameter& p, const juce::String& text)
{
    if (isAngle (p))
        return BNRLParams::parseAngle (text);
    if (p.getLabel() == "%")
        return BNRLParams::parsePercent (text);
    if (p.getLabel() == "dB")
        return BNRLParams::parseDecibels (text);
    return p.convertFrom0to1 (p.getValueForText (text));
}

juce::String RenderParameterText::accepted (juce::RangedAudioParameter& p)
{
    if (auto* choice = asChoice (p))
        return "one of \"" + choice->choices.joinIntoString ("\", \"") + "\"";
    if (isBool (p))
        return "on or off";
    if (isAngle (p))
        return "an angle from " + rangeText (p);
    return "a value from " + rangeText (p);
}

juce::String RenderParameterText::check (juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto id = p.getParameterID();
    const auto canonical = canonicalText (p, text);
    if (canonical.isEmpty())
        return "--" + id + " must be " + accepted (p) + ", not \"" + text + "\".";

    // Choices and booleans are fully settled by canonicalText, so only numeric kinds need a range
    // test.
    if (asChoice (p) == nullptr && ! isBool (p))
    {
        const auto& range = p.getNormalisableRange();
        const float value = realValue (p, canonical);
        // The tolerance is 1e-4 of the span: for -180 to 180 it is 0.036, so 180.03 passes and
        // 180.04 fails.
        const float tolerance = 1.0e-4f * (range.end - range.start);
        if (value < range.start - tolerance || value > range.end + tolerance)
            return "--" + id + " must be " + accepted (p) + "; \"" + text + "\" is outside that range.";
    }
    return {};
}

float RenderParameterText::normalisedValue (juce::RangedAudioParameter& p, const juce::String& text)
{
    // canonicalText yields the same form that check accepted; for numbers and angle keywords this
    // is the trimmed text.
    return p.getValueForText (canonicalText (p, text));
}
