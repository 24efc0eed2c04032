/*
 * Shared setup for tests that drive a real checker end to end against a local HTTPS server. SetUp
 * makes 300000 seeded random bytes the installer, serves them together with a signed list that
 * names them, and builds a checker at 1.0.0. The checker's Settings point at the test server and
 * record launches and opened pages instead of acting on them. Tests change what is served through
 * publish, serveSlowly or server.setRoute, then call checkNow and primaryClicked and wait with
 * settlesIn. TearDown destroys the checker before deleting the temporary folder, so nothing is
 * still writing there.
 */
#pragma once

#include "TestSigner.h"
#include "support/UniqueTempFolder.h"
#include "UpdateTestServer.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOverlay.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace orvane::update::testing
{
// A checker pointed at a real local HTTPS server that publishes a list signed by a key made
// for the test, with the system's openers replaced by recorders so nothing is ever launched.
class CheckerFixture : public ::testing::Test
{
public:
    using State = UpdateChecker::State;

    static constexpr const char* installerPath = "/dl/Aurolen-1.2.0-linux-x86_64.deb";
    static constexpr const char* manifestPath = "/updates/manifest.json";

    UpdateTestServer server;
    TestSigner signer;
    juce::Component host;
    juce::File temporaryFolder;
    juce::MemoryBlock installerBytes;
    juce::Array<juce::File> launched;
    juce::StringArray pagesOpened;
    juce::String launchError;
    std::unique_ptr<UpdateChecker> checker;

    void SetUp() override
    {
        // A server that failed to start reports why, and this fatal assertion in SetUp keeps the
        // test body from running.
        ASSERT_TRUE (server.problem().isEmpty()) << server.problem().toStdString();

        host.setSize (960, 600);
        temporaryFolder = makeUniqueTempFolder ("aurolen-update-test");
        ASSERT_TRUE (temporaryFolder.createDirectory());

        // A fixed seed gives the same installer bytes, and so the same sha256, on every run.
        juce::Random random (42);
        installerBytes.setSize (300000);

        for (size_t i = 0; i < installerBytes.getSize(); ++i)
            installerBytes[i] = (char) random.nextInt (256);

        server.addFile ("installer.deb", installerBytes);
        server.serve (installerPath, "installer.deb");
        publish (payload());
        // 1.0.0 is below the listed 1.2.0, so checking the unchanged list ends in Available.
        checker = makeChecker ("1.0.0");
    }

    void TearDown() override
    {
        checker.reset();
        temporaryFolder.deleteRecursively();
    }

    UpdateChecker::Settings settings()
    {
        UpdateChecker::Settings s;
        s.manifestUrl = server.url (manifestPath);
        s.publicKey = signer.publicKey();
        s.platformKey = "linux-x86_64";
        s.httpsPort = server.portText();
        s.temporaryFolder = temporaryFolder;
        // Records each file instead of opening it. The returned text is the launch's error: while
        // launchError is empty the launch counts as done, and a test sets it to make the launch
        // fail.
        s.launchInstaller = [this] (const juce::File& file)
        {
            launched.add (file);
            return launchError;
        };
        s.openInBrowser = [this] (const juce::URL& url) { pagesOpened.add (url.toString (false)); };
        return s;
    }

    std::unique_ptr<UpdateChecker> makeChecker (const juce::String& version)
    {
        return std::make_unique<UpdateChecker> ("Aurolen", version, host, nullptr, settings());
    }

    static juce::String sha256 (const juce::MemoryBlock& bytes)
    {
        return juce::SHA256 (bytes).toHexString().toLowerCase();
    }

    // The sound list: Aurolen 1.2.0 with this platform's installer on the test server.
    juce::var payload()
    {
        // Starts from the generic payload with the loopback host as the only allowed host. It then
        // points this platform's installer at the served bytes with their real size and lowercase
        // hash, so downloading them verifies.
        auto p = ManifestPayload::make ("127.0.0.1");
        auto* installer = ManifestPayload::platform (p, "linux-x86_64").getDynamicObject();
        installer->setProperty ("url", server.url (installerPath));
        installer->setProperty ("size", (juce::int64) installerBytes.getSize());
        installer->setProperty ("sha256", sha256 (installerBytes));
        return p;
    }

    // Publishes the text exactly as given, so tests can serve broken envelopes; the var overload
    // signs a payload first.
    void publish (const juce::String& manifestText)
    {
        server.addFile ("manifest.json", manifestText);
        server.serve (manifestPath, "manifest.json");
    }

    void publish (const juce::var& payloadToSign) { publish (signer.envelope (ManifestPayload::text (payloadToSign))); }

    bool settlesIn (State wanted, int timeoutMs = 30000)
    {
        // Returns false on a timeout as well as on a wrong state; callers print getProblemText to
        // tell which.
        return pumpUntil ([&] { return ! checker->isBusy(); }, timeoutMs) && checker->getState() == wanted;
    }

    juce::Array<juce::File> downloadFolders() const
    {
        // Lists only the direct subfolders of the updates folder. Each download gets its own
        // folder, so counting them shows what was left behind.
        return UpdateChecker::updatesFolder (temporaryFolder).findChildFiles (juce::File::findDirectories, false, "*");
    }

    // Serves a file on a route after holding the reply back for a while.
    void serveSlowly (const char* path, const char* file, double delaySeconds)
    {
        auto route = std::make_unique<juce::DynamicObject>();
        route->setProperty ("file", file);
        route->setProperty ("delay", delaySeconds);
        server.setRoute (path, juce::var (route.release()));
    }

    // Checks, then starts a download that the server holds back, and waits until it is asked for.
    bool startSlowDownload()
    {
        serveSlowly (installerPath, "installer.deb", 1.0);
        checker->checkNow();
        if (! settlesIn (State::Available))
            return false;
        checker->primaryClicked();
        return pumpUntil ([&] { return installerRequests() == 1; });
    }

    // Gives 0 or 1: whether the installer path appears in the request log at all, not how often it
    // was asked for.
    int installerRequests() const { return server.requests().indexOf (installerPath) >= 0 ? 1 : 0; }

    // Check, then download; the state the download ends in.
    State checkAndDownload()
    {
        checker->checkNow();

        // If the check did not offer an update, returns the state it reached (for example Problem)
        // instead of waiting on a download that never starts.
        if (! settlesIn (State::Available))
            return checker->getState();

        checker->primaryClicked();
        // The wait's own result is ignored; after a timeout the current state is simply returned.
        pumpUntil ([&] { return ! checker->isBusy(); }, 30000);
        return checker->getState();
    }

    UpdateChecker::Overlay& card() { return *checker->getOverlay(); }
};
} // namespace orvane::update::testing
