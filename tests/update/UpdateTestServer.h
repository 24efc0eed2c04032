#pragma once

#include "TestTrust.h"

#include <juce_core/juce_core.h>
#include <memory>

namespace orvane::update::testing
{
// A real HTTPS server on 127.0.0.1 (Python's http.server with ssl) with a certificate made
// for this test process and trusted only for it. Routes can change between requests.
class UpdateTestServer
{
public:
    // An untrusted server presents a certificate this process does not trust.
    explicit UpdateTestServer (bool trusted = true);
    ~UpdateTestServer();

    // Empty when the server runs and is trusted; otherwise what went wrong.
    const juce::String& problem() const { return why; }

    int port() const { return listeningPort; }
    juce::String portText() const { return juce::String (listeningPort); }
    juce::String url (const juce::String& path) const;

    void addFile (const juce::String& name, const juce::MemoryBlock& content);
    void addFile (const juce::String& name, const juce::String& content);

    // route: {"status", "file", "delay", "cut_after", "location"} as in update_server.py.
    void setRoute (const juce::String& path, const juce::var& route);
    void serve (const juce::String& path, const juce::String& fileName, int status = 200);

    juce::StringArray requests() const;

private:
    friend struct UpdateTestServerAccess;
    static bool makeCertificate (const juce::File& folder);
    bool start();
    void writeRoutes();

    juce::File folder, certificate, key;
    juce::ChildProcess process;
    juce::DynamicObject::Ptr routes { new juce::DynamicObject() };
    int listeningPort = 0;
    juce::String why;
};

// Runs the message loop until the condition holds or the time is up; true if it held.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 15000);
void pumpFor (int milliseconds);
} // namespace orvane::update::testing
