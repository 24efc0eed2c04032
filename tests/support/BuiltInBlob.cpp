#include "support/BuiltInBlob.h"

#include "dsp/HrirBank.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace bnrltest
{
Blob builtInBlob()
{
    static const juce::MemoryBlock bytes = []
    {
        juce::MemoryBlock block;
        juce::File (AUROLEN_SOURCE_DIR).getChildFile ("resources").getChildFile (bnrl::HrirBank::builtInResource).loadFileAsData (block);
        return block;
    }();
    return { bytes.isEmpty() ? nullptr : bytes.getData(), bytes.getSize() };
}

std::vector<uint8_t> mirroredBlob()
{
    const auto blob = builtInBlob();
    if (! blob.exists() || blob.size < 28)
        return {};
    const auto* start = static_cast<const uint8_t*> (blob.data);
    std::vector<uint8_t> bytes (start, start + blob.size);
    const auto field = [&bytes] (size_t at)
    {
        int32_t v = 0;
        std::memcpy (&v, bytes.data() + at, 4);
        return (size_t) std::max (0, v);
    };
    // Header: magic, version, rate, taps, reserved, directions, rings; then the rings, the
    // sample scale, and per direction a gain and the left and right ears as 16-bit samples.
    const auto ear = 2 * field (12);
    size_t at = 28 + 8 * field (24) + 4;
    for (size_t d = 0; d < field (20) && at + 4 + 2 * ear <= bytes.size(); ++d, at += 4 + 2 * ear)
        std::swap_ranges (bytes.begin() + (long) (at + 4), bytes.begin() + (long) (at + 4 + ear),
                          bytes.begin() + (long) (at + 4 + ear));
    return bytes;
}
} // namespace bnrltest
