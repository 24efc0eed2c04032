#pragma once

#include <juce_core/juce_core.h>
#include <cstring>
#include <memory>
#include <string>

// A strict reader for plain XML: one root element, quoted attributes, matching close tags, the
// predefined and numeric entities, comments and CDATA; declarations and processing instructions
// only before the root; nesting up to a small depth (a preset is two levels deep, a saved state four).
// The framework's parser is lenient, recursive and can loop forever on some malformed input, so
// only text this reader accepts is handed to it.
class PlainXmlReader
{
public:
    // True only for plain, well-formed XML of small depth.
    static bool isPlain (const juce::String& text);
    // The parsed root element of plain text; null for anything else.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

private:
    static constexpr int deepestNesting = 32;

    explicit PlainXmlReader (std::string textToRead) : s (std::move (textToRead)) {}

    bool readDocument();
    bool readElement (int depth);
    bool readContent (const std::string& name, int depth);
    bool readQuotedValue();
    bool readEntity();
    bool readName (std::string& name);
    bool skipComment();
    bool skipPast (const char* terminator);
    bool skipSpace();
    bool startsWith (const char* text) const { return s.compare (p, std::strlen (text), text) == 0; }
    bool eat (char c);

    const std::string s;
    size_t p = 0;
};
