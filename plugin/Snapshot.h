#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace bnrl
{
// Every parameter's normalised value, in the processor's parameter order, plus the preset tag
// naming where those settings came from.
struct Snapshot
{
    std::vector<float> values;
    juce::String tag;

    bool hasValues() const { return ! values.empty(); }

    // Same length, every value equal (a NaN never equals anything) and the same tag.
    bool operator== (const Snapshot& other) const;
    bool operator!= (const Snapshot& other) const { return ! (*this == other); }
};
} // namespace bnrl
