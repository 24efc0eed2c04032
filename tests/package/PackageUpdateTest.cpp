// The update path run on the real Debian package: scripts/update-list.sh signs a list for it
// with tools/update-sign, a local HTTPS server publishes both, and the checker finds, downloads,
// verifies and opens exactly that package through xdg-open (a recording stand-in on PATH).
#include "update/UpdateChecker.h"
#include "support/UniqueTempFolder.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateTestServer.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace orvane::update;
using namespace orvane::update::testing;
using State = UpdateChecker::State;

namespace
{
// Path of the built package, set at build time; SetUp stops with a hint if the file is absent.
const juce::File package (AUROLEN_PACKAGE_FILE);
// The path where the server answers with the signed list.
constexpr const char* manifestPath = "/updates/manifest.json";

// exitCode stays -1 when the process cannot start, so the callers' checks for 0 then fail with the
// captured output.
struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run run (const juce::StringArray& command)
{
    juce::ChildProcess child;
    Run result;
    if (child.start (command))
    {
        // All output is read first, then the wait for the process to finish is capped at 60 s.
        result.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        result.exitCode = (int) child.getExitCode();
    }
    return result;
}

class PackageUpdate : public ::testing::Test
{
public:
    UpdateTestServer server;
    juce::Component host;
    juce::File folder;
    // The public half of the test key, filled in SetUp from keygen's output.
    PublicKey publicKey {};
    juce::MemoryBlock packageBytes;
    juce::String packagePath, version;
    juce::String savedPath, originalPath;

    void SetUp() override
    {
        // The card needs no screen. Without DISPLAY JUCE tries ":0", which may be another test's
        // Xvfb that vanishes mid-test and takes this process with it.
        setenv ("DISPLAY", ":32767", 1);
        ASSERT_TRUE (package.existsAsFile()) << package.getFullPathName() << " is missing: run make package";
        ASSERT_TRUE (server.problem().isEmpty()) << server.problem();
        host.setSize (960, 600);
        folder = makeUniqueTempFolder ("aurolen-package-update");
        ASSERT_TRUE (folder.createDirectory());

        // A signing key made for this test, in place of the maker's.
        auto key = folder.getChildFile ("test.key");
        // keygen writes the private key to the given file and prints the public key as hex. That
        // hex must decode to exactly PublicKey's size.
        auto made = run ({ AUROLEN_UPDATE_SIGN, "keygen", key.getFullPathName() });
        ASSERT_EQ (made.exitCode, 0) << made.output;
        juce::MemoryBlock keyBytes;
        keyBytes.loadFromHexString (made.output.trim());
        ASSERT_EQ (keyBytes.getSize(), publicKey.size());
        std::memcpy (publicKey.data(), keyBytes.getData(), publicKey.size());

        // The version is read from the package's control field, so the test follows whichever
        // version was built.
        version = run ({ "dpkg-deb", "-f", package.getFullPathName(), "Version" }).output.trim();
        ASSERT_TRUE (Version::parse (version).has_value()) << version;

        // The package is served under its own name, where the list says it is.
        ASSERT_TRUE (package.loadFileAsData (packageBytes));
        packagePath = "/dl/" + package.getFileName();
        // Files are registered under a name and then served at a path. Here the path keeps the
        // package's real file name.
        server.addFile ("package.deb", packageBytes);
        server.serve (packagePath, "package.deb");

        auto list = folder.getChildFile ("manifest.json");
        // The list script gets the package, the key, the base URL under /dl and the signer tool,
        // and writes the signed list into the temp folder. The notes text is checked later against
        // the release the checker finds.
        auto signedList = run ({ "bash", juce::String (AUROLEN_SOURCE_DIR) + "/scripts/update-list.sh",
                                 "--deb", package.getFullPathName(), "--key", key.getFullPathName(),
                                 "--url-base", server.url ("/dl"), "--out", list.getFullPathName(),
                                 "--signer", AUROLEN_UPDATE_SIGN, "--notes", "Installs like any Debian package." });
        ASSERT_EQ (signedList.exitCode, 0) << signedList.output;
        server.addFile ("manifest.json", list.loadFileAsString());
        server.serve (manifestPath, "manifest.json");

        installRecordingOpener();
    }

    void TearDown() override
    {
        // The checker is destroyed first, while its temporary folder still exists. PATH is
        // restored only if installRecordingOpener had replaced it.
        checker.reset();
        if (originalPath.isNotEmpty())
            setenv ("PATH", originalPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // xdg-open as the desktop would run it, replaced by a script that writes down its argument.
    void installRecordingOpener()
    {
        auto bin = folder.getChildFile ("bin");
        ASSERT_TRUE (bin.createDirectory());
        auto opener = bin.getChildFile ("xdg-open");
        savedPath = folder.getChildFile ("opened.txt").getFullPathName();
        // The script writes its arguments to a side file and renames it over opened.txt, so
        // opened() reads either nothing or the complete line.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" >'" + savedPath + ".new'\nmv '"
                                             + savedPath + ".new' '" + savedPath + "'\n",
                                             false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));
        // Falls back to a minimal PATH when none is set.
        originalPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
        ASSERT_EQ (setenv ("PATH", (bin.getFullPathName() + ":" + originalPath).toRawUTF8(), 1), 0);
    }

    std::unique_ptr<UpdateChecker> checker;

    void makeChecker (const juce::String& runningVersion)
    {
        UpdateChecker::Settings s;
        s.manifestUrl = server.url (manifestPath);
        s.publicKey = publicKey;
        s.platformKey = UpdatePlatform::thisPlatformKey();
        s.httpsPort = server.portText();
        s.temporaryFolder = folder;
        s.launchInstaller = UpdatePlatform::launchInstaller;
        // Opening a browser does nothing here, so only the installer path can produce an opening.
        s.openInBrowser = [] (const juce::URL&) {};
        checker = std::make_unique<UpdateChecker> ("Aurolen", runningVersion, host, nullptr, s);
    }

    bool settlesIn (State wanted)
    {
        // True only if the checker stops being busy within 60 s and then is in the wanted state; a
        // timeout and a different final state both fail.
        return pumpUntil ([&] { return ! checker->isBusy(); }, 60000) && checker->getState() == wanted;
    }

    // The trimmed text the opener wrote, or empty if it has not run.
    juce::String opened() const { return juce::File (savedPath).loadFileAsString().trim(); }
};
} // namespace

TEST_F (PackageUpdate, FindsDownloadsVerifiesAndOpensThePackage)
{
    // A release before this one is running.
    const juce::String running = "0.1";
    // The running version must compare lower than the package's, so an update is offered.
    ASSERT_LT (Version::parse (running)->compare (*Version::parse (version)), 0);
    makeChecker (running);

    checker->checkNow();
    ASSERT_TRUE (settlesIn (State::Available)) << checker->getProblemTitle() << ": " << checker->getProblemText();
    EXPECT_EQ (checker->getRelease().version.toString(), Version::parse (version)->toString());
    EXPECT_EQ (checker->getRelease().notes, "Installs like any Debian package.");
    EXPECT_EQ (checker->getInstaller().url, server.url (packagePath));
    EXPECT_EQ (checker->getInstaller().size, (juce::int64) package.getSize());
    EXPECT_EQ (checker->getInstaller().sha256, UpdateChecker::sha256Of (package));

    // The first click downloads and verifies the package but must not open it.
    checker->primaryClicked();
    ASSERT_TRUE (settlesIn (State::ReadyToInstall)) << checker->getProblemTitle() << ": " << checker->getProblemText();
    const juce::File saved (checker->getDownloadedFile());
    juce::MemoryBlock savedBytes;
    ASSERT_TRUE (saved.loadFileAsData (savedBytes));
    EXPECT_EQ (savedBytes, packageBytes);
    EXPECT_EQ (opened(), "") << "opened before the user asked";

    // The second click hands the saved file to the installer launcher.
    checker->primaryClicked();
    ASSERT_TRUE (settlesIn (State::InstallerOpen)) << checker->getProblemTitle() << ": " << checker->getProblemText();
    // The opener may run after the state change, so wait up to 10 s for its file.
    ASSERT_TRUE (pumpUntil ([&] { return opened().isNotEmpty(); }, 10000)) << "xdg-open was not run";
    EXPECT_EQ (opened(), saved.getFullPathName());
    EXPECT_EQ (run ({ "dpkg-deb", "-f", saved.getFullPathName(), "Package" }).output.trim(), "gyrelle-aurolen");
    // Exactly two requests reach the server, in order: the list, then the package.
    EXPECT_EQ (server.requests(), (juce::StringArray { manifestPath, packagePath }));
}

TEST_F (PackageUpdate, ThisVersionIsUpToDate)
{
    // Running the package's own version.
    makeChecker (version);
    checker->checkNow();
    ASSERT_TRUE (settlesIn (State::UpToDate)) << checker->getProblemTitle() << ": " << checker->getProblemText();
    // Only the list is fetched; no download starts.
    EXPECT_EQ (server.requests(), juce::StringArray { manifestPath });
}

TEST_F (PackageUpdate, RefusesThePackageChangedByOneByte)
{
    // Same size, one byte in the middle different: only the checksum can tell.
    auto changed = packageBytes;
    // Flips the lowest bit of the middle byte, so the size stays equal and only the checksum
    // differs.
    changed[changed.getSize() / 2] = (char) (changed[changed.getSize() / 2] ^ 0x01);
    server.addFile ("changed.deb", changed);
    // The changed copy is served at the same path the signed list names.
    server.serve (packagePath, "changed.deb");
    makeChecker ("0.1");

    checker->checkNow();
    ASSERT_TRUE (settlesIn (State::Available)) << checker->getProblemText();
    checker->primaryClicked();
    ASSERT_TRUE (settlesIn (State::Problem));
    EXPECT_EQ (checker->getProblemTitle(), "The download could not be verified");
    EXPECT_TRUE (checker->getDownloadedFile().isEmpty());
    // The updates folder must be empty, so the refused file has been deleted.
    EXPECT_TRUE (UpdateChecker::updatesFolder (folder).findChildFiles (juce::File::findFiles, true, "*").isEmpty())
        << "the refused download was kept";
    // Waits 300 ms so that a late opener would have had time to write its file.
    pumpFor (300);
    EXPECT_EQ (opened(), "") << "a refused package was opened";
}
