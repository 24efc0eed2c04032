#include "update/UpdatePlatform.h"

#include <gtest/gtest.h>

using orvane::update::UpdatePlatform;
using orvane::update::Version;

TEST (UpdatePlatform, NamesInstallersAndSystemsPerPlatform)
{
    auto v = *Version::parse ("1.2.0");
    EXPECT_EQ (UpdatePlatform::installerFileName ("Aurolen", v, "mac-universal"), "Aurolen-1.2.0.pkg");
    EXPECT_EQ (UpdatePlatform::installerFileName ("Aurolen", v, "linux-x86_64"), "Aurolen-1.2.0-linux-x86_64.deb");
    EXPECT_EQ (UpdatePlatform::installerFileName ("Aurolen", v, "windows-x64"), "Aurolen-1.2.0-Setup.exe");

    EXPECT_EQ (UpdatePlatform::osName ("mac-universal"), "macOS");
    EXPECT_EQ (UpdatePlatform::osName ("linux-x86_64"), "Linux");
    EXPECT_EQ (UpdatePlatform::osName ("windows-x64"), "Windows");

   #if JUCE_LINUX && defined (__x86_64__)
    EXPECT_EQ (UpdatePlatform::thisPlatformKey(), "linux-x86_64");
   #endif
}

#if JUCE_LINUX
TEST (UpdatePlatform, SaysSoWhenTheDesktopCannotOpenTheInstaller)
{
    // With no xdg-open to be found nothing is started and the reason comes back.
    auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", "/nonexistent-aurolen-test", 1);
    auto error = UpdatePlatform::launchInstaller (juce::File ("/tmp/Aurolen-1.2.0-linux-x86_64.deb"));
    setenv ("PATH", path.toRawUTF8(), 1);

    EXPECT_EQ (error, "Linux would not open the installer");
}
#endif
