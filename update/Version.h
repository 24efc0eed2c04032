#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

namespace orvane::update
{
// A release or operating-system version: one to four non-negative numbers.
class Version
{
public:
    static constexpr int maxParts = 4;

    Version() = default;
    explicit Version (std::vector<int> numbers) : parts (std::move (numbers)) {}

    // "v1.2.3" and " 1.2.3 " read as 1.2.3; anything malformed gives no version.
    static std::optional<Version> parse (const juce::String& text);

    // -1, 0 or 1; missing parts count as 0, so 1.2 equals 1.2.0.
    int compare (const Version& other) const;
    juce::String toString() const;

    bool isEmpty() const { return parts.empty(); }
    const std::vector<int>& numbers() const { return parts; }

private:
    std::vector<int> parts;
};
} // namespace orvane::update
