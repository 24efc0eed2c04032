/*
 * Reads, orders and prints dotted version numbers. parse trims the text, drops one leading v or V,
 * then accepts only one to four dot-separated digit runs. compare pads the shorter list with
 * zeros. toString joins the stored numbers, so leading zeros are lost and "v01.2" prints as "1.2".
 */
#include "update/Version.h"

namespace orvane::update
{
std::optional<Version> Version::parse (const juce::String& text)
{
    auto rest = text.trim();

    if (rest.startsWithChar ('v') || rest.startsWithChar ('V'))
        rest = rest.substring (1);

    // Text such as "", ".1", "1." or "1..2" is refused here, so the split below never yields an
    // empty piece.
    if (rest.isEmpty() || ! rest.containsOnly ("0123456789.") || rest.startsWithChar ('.')
        || rest.endsWithChar ('.') || rest.contains (".."))
        return std::nullopt;

    auto pieces = juce::StringArray::fromTokens (rest, ".", "");

    if (pieces.size() < 1 || pieces.size() > maxParts)
        return std::nullopt;

    std::vector<int> numbers;

    for (auto& piece : pieces)
    {
        // Six digits at most, so every part fits an int.
        if (piece.length() > 6)
            return std::nullopt;

        numbers.push_back (piece.getIntValue());
    }

    return Version (std::move (numbers));
}

int Version::compare (const Version& other) const
{
    auto count = std::max (parts.size(), other.parts.size());

    for (size_t i = 0; i < count; ++i)
    {
        auto mine = i < parts.size() ? parts[i] : 0;
        auto theirs = i < other.parts.size() ? other.parts[i] : 0;

        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }

    return 0;
}

juce::String Version::toString() const
{
    juce::StringArray texts;

    for (auto n : parts)
        texts.add (juce::String (n));

    return texts.joinIntoString (".");
}
} // namespace orvane::update
