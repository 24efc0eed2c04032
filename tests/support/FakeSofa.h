#pragma once

#include "plugin/HeadCache.h"

#include <juce_core/juce_core.h>

#include <atomic>

// A stand-in for the SOFA converter: a file whose text starts "FAKESOFA" becomes the mirrored
// built-in head (named after the rest of its first line), anything else is refused. Counts its
// conversions, so sharing can be checked.
namespace bnrltest
{
struct FakeSofa
{
    static constexpr const char* refusal = "The file is not a SOFA file.";

    HeadCache::Converter converter();
    // Writes a file the fake converter accepts, named `name` inside it.
    static juce::File write (const juce::File& folder, const juce::String& fileName, const juce::String& name);

    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>> (0);
};
} // namespace bnrltest
