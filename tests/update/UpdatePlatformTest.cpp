/*
 * Tests the per-platform helpers of UpdatePlatform: installer file names and system names for each
 * platform key, the key of the running build, and, on Linux, how launchInstaller behaves when the
 * desktop opener is missing or present. The Linux tests change PATH so that launchInstaller finds
 * either no xdg-open or a small shell script of that name, and put PATH back right after each
 * call. A helper scans /proc so the last test can check that the opener's process was waited for
 * once it ended.
 */
#include "update/UpdatePlatform.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <unistd.h>
#endif

using orvane::update::UpdatePlatform;
using orvane::update::Version;

TEST (UpdatePlatform, NamesInstallersAndSystemsPerPlatform)
{
    // Relies on "1.2.0" parsing, since the optional is dereferenced without a check.
    auto v = *Version::parse ("1.2.0");
    EXPECT_EQ (UpdatePlatform::installerFileName ("Aurolen", v, "mac-universal"), "Aurolen-1.2.0.pkg");
    EXPECT_EQ (UpdatePlatform::installerFileName ("Aurolen", v, "linux-x86_64"), "Aurolen-1.2.0-linux-x86_64.deb");
    EXPECT_EQ (UpdatePlatform::installerFileName ("Aurolen", v, "windows-x64"), "Aurolen-1.2.0-Setup.exe");

    EXPECT_EQ (UpdatePlatform::osName ("mac-universal"), "macOS");
    EXPECT_EQ (UpdatePlatform::osName ("linux-x86_64"), "Linux");
    EXPECT_EQ (UpdatePlatform::osName ("windows-x64"), "Windows");

   #if JUCE_LINUX && defined (__x86_64__)
    // Checked only on Linux x86_64 builds, since the key names the platform the test was built
    // for.
    EXPECT_EQ (UpdatePlatform::thisPlatformKey(), "linux-x86_64");
   #endif
}

#if JUCE_LINUX
TEST (UpdatePlatform, SaysSoWhenTheDesktopCannotOpenTheInstaller)
{
    // With no xdg-open to be found nothing is started and the reason comes back.
    auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // A directory that does not exist leaves no xdg-open to find; PATH is restored before the
    // check so later tests see the real one.
    setenv ("PATH", "/nonexistent-aurolen-test", 1);
    auto error = UpdatePlatform::launchInstaller (juce::File ("/tmp/Aurolen-1.2.0-linux-x86_64.deb"));
    setenv ("PATH", path.toRawUTF8(), 1);

    EXPECT_EQ (error, "Linux would not open the installer");
}

namespace
{
// Children of this process that have ended but were never waited for, by command name.
int zombieChildren (const juce::String& command)
{
    int count = 0;
    // Each numeric directory of /proc is a process; other entries have no stat file, load as empty
    // text and are dropped by the size check.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The command name sits in parentheses and may itself contain ") ", so fields are taken
        // after its last occurrence: field 0 is the process state and field 1 the parent pid.
        const auto afterName = stat.fromLastOccurrenceOf (") ", false, false);
        const auto fields = juce::StringArray::fromTokens (afterName, " ", "");
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid()
            && stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false) == command)
            ++count;
    }
    return count;
}
} // namespace

TEST (UpdatePlatform, LeavesNoZombieBehindWhenTheDesktopOpensTheInstaller)
{
    const auto folder = makeUniqueTempFolder ("aurolen-opener");
    ASSERT_TRUE (folder.createDirectory());
    const auto opened = folder.getChildFile ("opened.txt");
    const auto opener = folder.getChildFile ("xdg-open");
    // The script writes its first argument to opened.txt, which shows both that the opener ran and
    // which file it was given.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho \"$1\" > '" + opened.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The script's folder is searched first, ahead of the usual system folders.
    setenv ("PATH", (folder.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
    auto error = UpdatePlatform::launchInstaller (juce::File ("/tmp/Aurolen-1.2.0-linux-x86_64.deb"));
    setenv ("PATH", path.toRawUTF8(), 1);
    EXPECT_EQ (error, "");

    // Waits up to 500 × 10 ms, about five seconds, for the script to have run.
    for (int i = 0; i < 500 && ! opened.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (opened.loadFileAsString().trim(), "/tmp/Aurolen-1.2.0-linux-x86_64.deb");
    juce::Thread::sleep (200); // the opener has written its file and is ending
    // A zero count means no ended child of this test process was left unreaped under either name
    // the opener may show as.
    EXPECT_EQ (zombieChildren ("xdg-open"), 0);
    EXPECT_EQ (zombieChildren ("sh"), 0);
    folder.deleteRecursively();
}
#endif
