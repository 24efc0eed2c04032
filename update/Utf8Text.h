#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// The gate every outside text passes before a framework parser (XML, JSON) sees it: strict UTF-8
// and no NUL bytes. The framework's readers trust their input to be valid UTF-8 (a cut multi-byte
// sequence makes them read past the end) and stop at a NUL that the checks before them do not
// see past.
class Utf8Text
{
public:
    // True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
    // U+10FFFF) and contain no NUL.
    static bool isClean (const void* data, size_t size);

    // The text of clean bytes, without a leading byte-order mark; nothing for any other bytes.
    static std::optional<juce::String> decode (const void* data, size_t size);
    static std::optional<juce::String> decode (const juce::MemoryBlock& bytes);
};
