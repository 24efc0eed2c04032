#pragma once

#include "update/UpdateList.h"

#include <juce_core/juce_core.h>

namespace orvane::update::testing
{
// A key pair made for one test run; signs update lists the way the maker's tool does.
class TestSigner
{
public:
    TestSigner();
    ~TestSigner();

    const PublicKey& publicKey() const { return pub; }

    juce::MemoryBlock signatureOf (const juce::MemoryBlock& payload) const;

    // A complete, correctly signed list around payloadJson.
    juce::String envelope (const juce::String& payloadJson) const;

    static juce::String envelopeOf (const juce::String& format, const juce::String& payloadBase64,
                                    const juce::String& signatureBase64);
    static juce::String base64 (const juce::MemoryBlock&);
    static juce::MemoryBlock bytes (const juce::String&);

private:
    PublicKey pub {};
    std::array<uint8_t, 64> secret {};
};

// A sound payload the tests bend: one product "Aurolen" 1.2.0 with an installer per platform.
struct ManifestPayload
{
    static juce::var make (const juce::String& downloadHost = "downloads.orvane.audio");

    static juce::var& product (juce::var& payload, const juce::String& key = "Aurolen");
    static juce::var& platform (juce::var& payload, const juce::String& platformKey);

    static juce::String text (const juce::var& payload) { return juce::JSON::toString (payload, true); }
};
} // namespace orvane::update::testing
