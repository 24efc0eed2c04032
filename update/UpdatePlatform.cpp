#include "update/UpdatePlatform.h"

namespace orvane::update
{
namespace
{
    [[maybe_unused]] juce::File findOnPath (const juce::String& program)
    {
        auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", "");

        for (auto& folder : folders)
        {
            auto candidate = juce::File::createFileWithoutCheckingPath (folder).getChildFile (program);

            if (folder.startsWithChar ('/') && candidate.existsAsFile())
                return candidate;
        }

        return {};
    }
} // namespace

juce::String UpdatePlatform::thisPlatformKey()
{
   #if JUCE_MAC
    return "mac-universal";
   #elif JUCE_LINUX && defined (__aarch64__)
    return "linux-arm64";
   #elif JUCE_LINUX
    return "linux-x86_64";
   #else
    return "windows-x64";
   #endif
}

juce::String UpdatePlatform::osName (const juce::String& platformKey)
{
    if (platformKey.startsWith ("mac"))
        return "macOS";

    if (platformKey.startsWith ("linux"))
        return "Linux";

    return "Windows";
}

juce::String UpdatePlatform::installerFileName (const juce::String& productKey, const Version& version,
                                                const juce::String& platformKey)
{
    auto stem = productKey + "-" + version.toString();

    if (platformKey.startsWith ("mac"))
        return stem + ".pkg";

    // A Debian package: the desktop's default handler is its software installer.
    if (platformKey.startsWith ("linux"))
        return stem + "-" + platformKey + ".deb";

    return stem + "-Setup.exe";
}

juce::String UpdatePlatform::launchInstaller (const juce::File& installer)
{
    juce::ChildProcess process;

   #if JUCE_MAC
    if (! process.start (juce::StringArray { "/usr/bin/open", "-b", "com.apple.installer",
                                             installer.getFullPathName() }, 0))
        return "macOS would not open the installer";
   #elif JUCE_LINUX
    // A missing xdg-open would only fail inside the child, after start() has succeeded.
    auto opener = findOnPath ("xdg-open");

    // The shell starts xdg-open in the background and exits at once: the shell is reaped below,
    // and xdg-open, which may run as long as the installer does, is left to the system to reap.
    if (! opener.existsAsFile() || ! process.start (juce::StringArray { "/bin/sh", "-c", "\"$0\" \"$1\" &",
                                                                        opener.getFullPathName(),
                                                                        installer.getFullPathName() }, 0))
        return "Linux would not open the installer";
   #else
    if (! installer.startAsProcess())
        return "Windows would not open the installer";
   #endif

    // Waiting reaps the child, which would otherwise stay a zombie until the host quits.
    process.waitForProcessToFinish (5000);
    return {};
}
} // namespace orvane::update
