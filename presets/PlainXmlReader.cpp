/*
 * Validates text against a strict subset of XML without building anything, using one cursor p over
 * a std::string. readDocument skips leading declarations and comments, reads one root through
 * readElement and readContent, and then allows only comments and white space before the end. Each
 * read function advances p and returns false at the first thing outside the subset. The depth
 * argument caps the recursion, and parse hands text to juce::parseXML only after this check
 * passes.
 */
#include "presets/PlainXmlReader.h"

bool PlainXmlReader::isPlain (const juce::String& text)
{
    return PlainXmlReader (text.toStdString()).readDocument();
}

std::unique_ptr<juce::XmlElement> PlainXmlReader::parse (const juce::String& text)
{
    return isPlain (text) ? juce::parseXML (text) : nullptr;
}

bool PlainXmlReader::readDocument()
{
    skipSpace();
    for (;;)
    {
        if (startsWith ("<?"))
        {
            if (! skipPast ("?>"))
                return false;
        }
        else if (startsWith ("<!--"))
        {
            if (! skipComment())
                return false;
        }
        else
            break;
        skipSpace();
    }
    if (! readElement (1))
        return false;
    skipSpace();
    while (startsWith ("<!--"))
    {
        if (! skipComment())
            return false;
        skipSpace();
    }
    // Anything else after the root, such as a second root element, fails.
    return p == s.size();
}

bool PlainXmlReader::readElement (int depth)
{
    std::string name;
    // The root is depth 1, so a 33rd nested level fails.
    if (depth > deepestNesting || ! eat ('<') || ! readName (name))
        return false;

    for (;;)
    {
        const bool spaced = skipSpace();
        if (startsWith ("/>"))
        {
            p += 2;
            return true;
        }
        if (eat ('>'))
            break;
        std::string attribute;
        // An attribute must follow white space: <a b="1"c="2"> fails at c.
        if (! spaced || ! readName (attribute))
            return false;
        skipSpace();
        if (! eat ('='))
            return false;
        skipSpace();
        if (! readQuotedValue())
            return false;
    }
    return readContent (name, depth);
}

bool PlainXmlReader::readContent (const std::string& name, int depth)
{
    while (p < s.size())
    {
        if (startsWith ("</"))
        {
            p += 2;
            std::string closing;
            // Close names must match exactly, case included; white space is allowed before '>' but
            // not after "</".
            if (! readName (closing) || closing != name)
                return false;
            skipSpace();
            return eat ('>');
        }
        if (startsWith ("<!--"))
        {
            if (! skipComment())
                return false;
        }
        else if (startsWith ("<![CDATA["))
        {
            if (! skipPast ("]]>"))
                return false;
        }
        else if (s[p] == '<')
        {
            if (! readElement (depth + 1))
                return false;
        }
        else if (s[p] == '&')
        {
            if (! readEntity())
                return false;
        }
        else
            ++p;
    }
    // Text that ends before the close tag fails.
    return false;
}

bool PlainXmlReader::readQuotedValue()
{
    if (p >= s.size() || (s[p] != '"' && s[p] != '\''))
        return false;
    const char quote = s[p++];
    while (p < s.size() && s[p] != quote)
    {
        // Either quote may open a value, and the other may appear inside it, but a '<' may not.
        if (s[p] == '<')
            return false;
        if (s[p] == '&')
        {
            if (! readEntity())
                return false;
        }
        else
            ++p;
    }
    return eat (quote);
}

bool PlainXmlReader::readEntity()
{
    ++p; // '&'
    if (eat ('#'))
    {
        const bool hex = eat ('x');
        long value = 0;
        size_t digits = 0;
        // At most eight digits are read; "&#123456789;" stops before the 9 and then fails the ';'
        // check.
        for (; p < s.size() && digits < 8; ++p, ++digits)
        {
            const int d = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) s[p])
                              : (s[p] >= '0' && s[p] <= '9' ? s[p] - '0' : -1);
            if (d < 0)
                break;
            value = value * (hex ? 16 : 10) + d;
        }
        // Only code points 1 to 0x10ffff pass; "&#0;", "&#x;" and "&#X41;" (capital X is not
        // eaten) fail.
        return digits > 0 && value > 0 && value <= 0x10ffff && eat (';');
    }
    // Only the five predefined names pass; "&nbsp;" fails.
    for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
    {
        if (startsWith (name))
        {
            p += std::strlen (name);
            return true;
        }
    }
    return false;
}

bool PlainXmlReader::readName (std::string& name)
{
    // Names are ASCII only, so a tag with a non-ASCII letter fails.
    const auto isStart = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; };
    const auto isPart = [&] (char c) { return isStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    const auto start = p;
    if (p >= s.size() || ! isStart (s[p]))
        return false;
    while (p < s.size() && isPart (s[p]))
        ++p;
    name = s.substr (start, p - start);
    return true;
}

bool PlainXmlReader::skipComment()
{
    p += 4;
    return skipPast ("-->");
}

bool PlainXmlReader::skipPast (const char* terminator)
{
    const auto at = s.find (terminator, p);
    // An unterminated construct fails and leaves p where it was.
    if (at == std::string::npos)
        return false;
    p = at + std::strlen (terminator);
    return true;
}

bool PlainXmlReader::skipSpace()
{
    const auto start = p;
    // Only the four XML white space characters count.
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n'))
        ++p;
    return p > start;
}

bool PlainXmlReader::eat (char c)
{
    if (p < s.size() && s[p] == c)
    {
        ++p;
        return true;
    }
    return false;
}
