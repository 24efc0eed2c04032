#pragma once

#include "update/Ed25519.h"
#include "update/Version.h"

#include <map>

namespace orvane::update
{
static constexpr const char* manifestFormat = "orvane-update-manifest/1";

struct Installer
{
    juce::String url;
    juce::int64 size = 0;
    juce::String sha256;
    juce::String minOs;
};

struct Release
{
    juce::String key, name, notes, page;
    Version version;
    std::map<juce::String, Installer> platforms;
};

struct Manifest
{
    juce::String issued;
    juce::StringArray allowedHosts;
    std::map<juce::String, Release> products;
};

enum class Refusal
{
    Accepted = 0,
    NotAManifest = 1,
    NotSigned = 2,
    BadSignature = 3,
    BadContents = 4
};

struct Opened
{
    Refusal refusal = Refusal::Accepted;
    juce::String message;
    Manifest manifest;

    bool accepted() const { return refusal == Refusal::Accepted; }
};

struct Verdict
{
    enum Kind
    {
        UpToDate = 0,
        UpdateAvailable = 1,
        NotListed = 2,
        NoInstaller = 3,
        NeedsNewerOs = 4
    };

    Kind kind = NotListed;
    Version current;

    juce::String key, name, notes, page;
    Version version;
    std::map<juce::String, Installer> platforms;

    juce::String url;
    juce::int64 size = 0;
    juce::String sha256;
    juce::String minOs;
};

// Checks the envelope, its signature and every entry; a list with one bad entry is refused whole.
// The text must have come through Utf8Text::decode.
Opened openManifest (const juce::String& text, const PublicKey& publicKey);

// The same with another port in place of 443 in the address rules; only for a local test server.
Opened openManifest (const juce::String& text, const PublicKey& publicKey, const juce::String& httpsPort);

Verdict evaluate (const Manifest&, const juce::String& productKey, const Version& current,
                  const juce::String& platformKey, const std::optional<Version>& osVersion);

// An https address on port 443 (or none) whose host is exactly one of hosts.
bool urlAllowed (const juce::String& url, const juce::StringArray& hosts);

// The same rule with another port in place of 443; only tests against a local server use it.
bool urlAllowedOnPort (const juce::String& url, const juce::StringArray& hosts,
                       const juce::String& port);

// The running system's version as the framework reports it, if its name carries one.
std::optional<Version> thisOsVersion();

namespace core_detail
{
    Opened refuse (Refusal, const juce::String& message);
    bool isHex64 (const juce::String&);

    // The framework's JSON reader recurses per level and overflows on long digit runs;
    // text that would make it do either is not read at all.
    bool safeToParse (const juce::String& json);

    // Versions found in a system name such as "Mac OSX 13.6.1".
    std::optional<Version> versionInSystemName (const juce::String& name);
} // namespace core_detail
} // namespace orvane::update
