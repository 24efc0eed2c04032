/*
 * Checks that Utf8Text::isClean and Utf8Text::decode agree on which byte sequences are acceptable:
 * well-formed UTF-8 without NUL, empty input included. It also checks that decode drops a leading
 * byte order mark and treats no data as empty text.
 */
#include "update/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

TEST (Utf8Text, AcceptsOnlyWellFormedTextWithoutNul)
{
    using namespace std::string_literals;
    // Cases with embedded NUL are built with the s suffix so the NUL and the bytes after it stay
    // in the std::string.
    struct Case { const char* what; std::string bytes; bool clean; };
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "<Aurolen/>", true },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x8e\xa7", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "NUL at the start", "\0abc"s, false },
        { "NUL in the middle", "[-\0"s + "666", false },
        { "NUL at the end", "abc\0"s, false },
        { "lone continuation byte", "a\x80z", false },
        { "lead byte cut at the end", "abc\xe8", false },
        { "sequence cut at the end", "abc\xe2\x80", false },
        { "lead byte followed by ASCII", "\xe8" "abc", false },
        { "overlong two bytes", "\xc0\xaf", false },
        { "overlong three bytes", "\xe0\x80\xaf", false },
        { "overlong four bytes", "\xf0\x80\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
        { "0xff", "\xff", false },
    };
    for (const auto& c : cases)
    {
        // Both calls get the explicit size, so an embedded NUL is seen instead of ending the text.
        EXPECT_EQ (Utf8Text::isClean (c.bytes.data(), c.bytes.size()), c.clean) << c.what;
        EXPECT_EQ (Utf8Text::decode (c.bytes.data(), c.bytes.size()).has_value(), c.clean) << c.what;
    }
}

TEST (Utf8Text, DecodesTheTextAndDropsAByteOrderMark)
{
    const std::string text = "\xef\xbb\xbf<a b=\"\xc3\xa9\"/>";
    const auto decoded = Utf8Text::decode (text.data(), text.size());
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, juce::String (juce::CharPointer_UTF8 ("<a b=\"\xc3\xa9\"/>")));
    // The 11 bytes after the mark include one two-byte sequence that decodes to a single
    // character, hence a length of 10.
    EXPECT_EQ (decoded->length(), 10);

    const juce::MemoryBlock block (text.data() + 3, text.size() - 3);
    // Without the mark the same text decodes equal, so the mark is optional.
    EXPECT_EQ (Utf8Text::decode (block), decoded);
    // No data with size 0 gives empty text, not a refusal.
    EXPECT_EQ (Utf8Text::decode (nullptr, 0), juce::String());
}
