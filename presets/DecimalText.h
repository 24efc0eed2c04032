#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The one reader for numbers in texts: typed values, stored state, preset files and the renderer's
// options. It never follows the C locale (a host that sets a German one must not turn "-3.5 dB"
// into -3) and never uses the framework's text parser (whose exponent arithmetic overflows).
// A number is an optional sign, digits with an optional point (or a point and digits), and an
// optional exponent: "-3.5", "+12", ".5", "2.", "1e-3". "inf", "infinity" and "nan" (any case, with
// a sign) are read as numbers that are not finite.
class DecimalText
{
public:
    struct Reading
    {
        double value = 0.0; // 0 when there is no number or it is beyond range
        int length = 0;     // characters read, leading white space included; 0 when there is no number
        bool finite = true; // false when the number is beyond the range of a double (or an int)

        bool found() const { return length > 0; }
    };

    // The number at the start of the text, after white space.
    static Reading readNumber (const juce::String& text);

    // The integer (sign and digits only) at the start of the text, after white space.
    static Reading readInteger (const juce::String& text);

    // The leading number, or fallback when there is none or it is not finite.
    static double leadingOr (const juce::String& text, double fallback);

    // The whole text, trimmed, as one finite number; nothing for anything else.
    static std::optional<double> wholeNumber (const juce::String& text);
};
