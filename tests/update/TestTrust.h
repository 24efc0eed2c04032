#pragma once

#include <juce_core/juce_core.h>

namespace orvane::update::testing
{
// Makes the system's TLS stack trust a test certificate for the rest of this test process.
//
// First choice: a private mount namespace in which /etc/ssl/certs holds only the test
// certificate. Nothing outside this process changes and nothing can be left behind, even if
// the test crashes. Threads started afterwards (the checker's worker) inherit it.
// Fallback where namespaces are not allowed: the certificate is added to the machine's store
// under a unique name with update-ca-certificates and removed again when the test ends.
class TestTrust
{
public:
    explicit TestTrust (const juce::File& certificate);
    ~TestTrust();

    // Empty when the certificate is trusted; otherwise why not.
    const juce::String& problem() const { return why; }

private:
    juce::String trustInNamespace (const juce::File& certificate);
    juce::String trustInSystemStore (const juce::File& certificate);
    void removeFromSystemStore();

    juce::String why;
    juce::File installed, privateFolder;
};
} // namespace orvane::update::testing
