/*
 * Reads a leading decimal number from text without locale or the framework's parser. After
 * skipping white space, scanNumber finds where the sign, digits, point and exponent end, and
 * std::from_chars, which does not depend on locale, converts exactly that span. When the value is
 * out of range, the tiny flag decides the result: an underflow reads as a finite 0 and an overflow
 * as not finite. Infinity and NaN words are checked only when no digits start the text. All four
 * public readers go through read.
 */
#include "presets/DecimalText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
bool isDigit (char c) { return c >= '0' && c <= '9'; }
// Exactly these six characters, so the locale-dependent isspace plays no part.
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

size_t skipDigits (const std::string& s, size_t at)
{
    while (at < s.size() && isDigit (s[at]))
        ++at;
    return at;
}

// Where the number starting at 'start' ends (start itself when there is none), and whether a
// number out of range would be one too small rather than too large.
size_t scanNumber (const std::string& s, size_t start, bool integerOnly, bool& tiny)
{
    size_t at = start;
    if (at < s.size() && (s[at] == '+' || s[at] == '-'))
        ++at;
    const size_t digitsStart = at;
    at = skipDigits (s, at);
    size_t mantissaDigits = at - digitsStart;
    // Starts true when the integer digits are all zeros or absent, so an out-of-range value with
    // no nonzero integer part counts as too small unless an exponent decides otherwise.
    tiny = s.find_first_not_of ('0', digitsStart) >= at;
    if (! integerOnly && at < s.size() && s[at] == '.')
    {
        const auto afterPoint = skipDigits (s, at + 1);
        mantissaDigits += afterPoint - (at + 1);
        // A point with no digits on either side is no number: "2." and ".5" are read, while "."
        // returns start.
        if (mantissaDigits > 0)
            at = afterPoint;
    }
    if (mantissaDigits == 0)
        return start;

    if (! integerOnly && at < s.size() && (s[at] == 'e' || s[at] == 'E'))
    {
        size_t e = at + 1;
        const bool negative = e < s.size() && s[e] == '-';
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        const auto end = skipDigits (s, e);
        // An exponent is taken only with a digit, so "1e" reads as "1" with length 1.
        if (end > e)
        {
            at = end;
            // The exponent's sign overrides the mantissa: "1e-999" is tiny, while "0.5e400" is
            // not, so it becomes not finite.
            tiny = negative;
        }
    }
    return at;
}

size_t nonFiniteWordLength (const std::string& s, size_t start)
{
    const size_t sign = start < s.size() && (s[start] == '+' || s[start] == '-') ? 1 : 0;
    // Eight characters is the longest word. "infinity" is tried before "inf", so "-Infinity" reads
    // 9 characters and "-Inf dB" reads 4.
    const auto rest = juce::String (s.substr (start + sign, 8)).toLowerCase();
    for (const char* word : { "infinity", "inf", "nan" })
        if (rest.startsWith (word))
            return sign + std::strlen (word);
    return 0;
}

DecimalText::Reading read (const juce::String& text, bool integerOnly)
{
    const auto s = text.toStdString();
    size_t start = 0;
    while (start < s.size() && isSpace (s[start]))
        ++start;

    bool tiny = false;
    const auto end = scanNumber (s, start, integerOnly, tiny);
    DecimalText::Reading reading;
    if (end == start)
    {
        // Infinities and NaN are read as such, so a stored one is known to be no value.
        if (const auto word = integerOnly ? 0 : nonFiniteWordLength (s, start); word > 0)
        {
            // Length counts the leading white space, so "  nan" gives 5.
            reading.length = (int) (start + word);
            reading.finite = false;
        }
        return reading;
    }
    reading.length = (int) end;

    // from_chars takes no plus sign.
    const char* first = s.data() + start + (s[start] == '+' ? 1 : 0);
    const char* last = s.data() + end;
    if (integerOnly)
    {
        int n = 0;
        const auto result = std::from_chars (first, last, n);
        // An integer beyond int, such as "99999999999", gives out_of_range, so finite is false and
        // value is 0.
        reading.finite = result.ec == std::errc();
        reading.value = reading.finite ? n : 0.0;
        return reading;
    }

    double v = 0.0;
    const auto result = std::from_chars (first, last, v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        reading.finite = tiny; // too small to tell from 0
    else
        reading.value = v;
    if (! reading.finite || ! std::isfinite (reading.value))
    {
        reading.finite = false;
        reading.value = 0.0;
    }
    return reading;
}
} // namespace

DecimalText::Reading DecimalText::readNumber (const juce::String& text) { return read (text, false); }

DecimalText::Reading DecimalText::readInteger (const juce::String& text) { return read (text, true); }

double DecimalText::leadingOr (const juce::String& text, double fallback)
{
    const auto r = readNumber (text);
    return r.found() && r.finite ? r.value : fallback;
}

std::optional<double> DecimalText::wholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto r = readNumber (trimmed);
    // Length counts UTF-8 bytes of the same text, so any trailing characters make it differ: "3.5
    // dB" reads 3 of 6 and gives nothing.
    if (! r.found() || ! r.finite || r.length != (int) trimmed.getNumBytesAsUTF8())
        return std::nullopt;
    return r.value;
}
