#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

namespace orvane::update
{
using PublicKey = std::array<uint8_t, 32>;

// The one place that knows which library checks signatures.
class Ed25519
{
public:
    static constexpr size_t signatureSize = 64;

    // True only for a 64-byte signature of message made by the key's owner.
    static bool verify (const juce::MemoryBlock& signature, const PublicKey& publicKey,
                        const juce::MemoryBlock& message);
};
} // namespace orvane::update
