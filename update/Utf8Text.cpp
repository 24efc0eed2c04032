#include "update/Utf8Text.h"

#include <cstring>
#include <limits>

namespace
{
// The length of the sequence starting at s[0] if it is well-formed and fits in the n bytes left;
// 0 otherwise.
size_t sequenceLength (const unsigned char* s, size_t n)
{
    const unsigned char lead = s[0];
    if (lead >= 0x01 && lead <= 0x7f)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // overlong
        else if (lead == 0xed)
            high = 0x9f; // surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // overlong
        else if (lead == 0xf4)
            high = 0x8f; // above U+10FFFF
    }
    else
        return 0; // NUL, a continuation byte, an overlong lead, or a lead beyond U+10FFFF

    if (length > n || s[1] < low || s[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((s[i] & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

bool Utf8Text::isClean (const void* data, size_t size)
{
    if (size > 0 && data == nullptr)
        return false;
    const auto* s = static_cast<const unsigned char*> (data);
    for (size_t at = 0; at < size;)
    {
        const auto length = sequenceLength (s + at, size - at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::optional<juce::String> Utf8Text::decode (const void* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max() || ! isClean (data, size))
        return std::nullopt;
    const auto* text = static_cast<const char*> (data);
    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        size -= 3;
    }
    return juce::String::fromUTF8 (text, (int) size);
}

std::optional<juce::String> Utf8Text::decode (const juce::MemoryBlock& bytes)
{
    return decode (bytes.getData(), bytes.getSize());
}
