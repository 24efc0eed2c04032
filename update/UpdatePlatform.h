#pragma once

#include "update/Version.h"

namespace orvane::update
{
// What differs between the systems an installer is made for.
class UpdatePlatform
{
public:
    // This build's key in the update list: "mac-universal", "linux-x86_64", ...
    static juce::String thisPlatformKey();

    // The system's name as the texts show it, judged from a platform key.
    static juce::String osName (const juce::String& platformKey);

    // Aurolen-1.2.0.pkg on macOS, Aurolen-1.2.0-linux-x86_64.deb on Linux.
    static juce::String installerFileName (const juce::String& productKey, const Version&,
                                           const juce::String& platformKey);

    // Hands the installer to the system without waiting; empty, or why it would not open.
    static juce::String launchInstaller (const juce::File& installer);
};
} // namespace orvane::update
