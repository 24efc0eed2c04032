#pragma once

#include "update/UpdateList.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace orvane::update
{
// Looks for a newer release on request, downloads its installer, checks it against the signed
// list and hands it to the system. Network and file work runs on one worker thread at a time;
// state and the card live on the message thread.
class UpdateChecker : private juce::ComponentListener
{
public:
    enum class State
    {
        Idle = 0,
        Checking = 1,
        UpToDate = 2,
        Available = 3,
        Downloading = 4,
        Verifying = 5,
        ReadyToInstall = 6,
        InstallerOpen = 7,
        Problem = 8
    };

    // Where the checker looks and what it starts. Releases always use releaseSettings(); the
    // tests give a local server, their own key and recorders instead of the system's openers.
    struct Settings
    {
        juce::String manifestUrl;
        PublicKey publicKey {};
        juce::String platformKey;
        std::optional<Version> osVersion;
        juce::String httpsPort = "443"; // honoured only in builds with the tests
        juce::File temporaryFolder;
        std::function<juce::String (const juce::File&)> launchInstaller;
        std::function<void (const juce::URL&)> openInBrowser;
    };

    static Settings releaseSettings();

    UpdateChecker (juce::String productKey, juce::String versionText, juce::Component& host,
                   juce::LookAndFeel* lookAndFeel);
    UpdateChecker (juce::String productKey, juce::String versionText, juce::Component& host,
                   juce::LookAndFeel* lookAndFeel, Settings settings);
    ~UpdateChecker() override;

    void checkNow();
    void primaryClicked();
    void startDownload();
    void openInstaller();
    void openDownloadPage();
    void checked (const Verdict&, const juce::String& platformKey, const std::optional<Version>& osVersion);
    void hashRefused();
    void showCard();

    // State Idle and the card hidden; a running job is stopped first.
    void close();
    bool isBusy() const;

    State getState() const { return state; }
    const juce::String& getVersionText() const { return versionText; }
    const Release& getRelease() const { return release; }
    const Installer& getInstaller() const { return installer; }
    const juce::StringArray& getAllowedHosts() const { return allowedHosts; }
    const juce::String& getDownloadedFile() const { return downloadedFile; }
    double getProgress() const { return progress; }
    juce::int64 getDownloadedBytes() const { return downloadedBytes; }
    const juce::String& getProblemTitle() const { return problemTitle; }
    const juce::String& getProblemText() const { return problemText; }

    class Overlay;
    Overlay* getOverlay() const { return overlay.get(); }

    static bool urlAllowedForManifest (const juce::String& url);
    static bool urlAllowedForManifestOnPort (const juce::String& url, const juce::String& port);
    // Empty when the file cannot be read, or when shouldStop says so part way through.
    static juce::String sha256Of (const juce::File&, const std::function<bool()>& shouldStop = {});
    // A new folder only this user can write to, or an empty File if none could be made.
    static juce::File makeDownloadFolder (const juce::String& productKey, const juce::File& temporaryFolder);
    static juce::File updatesFolder (const juce::File& temporaryFolder);

    struct Connection;
    class Job;

private:
    using Work = std::function<void (Job&)>;

    void startJob (Work work);
    void stopJob();
    static void post (Job&, std::function<void (UpdateChecker&)> function);

    void setProblem (const juce::String& title, const juce::String& text);
    void setState (State);
    void refreshCardProgress();
    void installerChecked (const juce::File&, bool stillMatches);
    void downloadFailed (const juce::String& error);

    static void runCheck (Job&, juce::String url, PublicKey key, juce::String port, juce::String platformKey,
                          std::optional<Version> osVersion, juce::String productKey, Version current);
    static void runDownload (Job&, Installer, juce::String productKey, Version version,
                             juce::String platformKey, bool allowed, juce::File temporaryFolder);
    static bool fileMatches (const juce::File&, const Installer&, const Job&);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    const juce::String productKey, versionText;
    juce::Component& host;
    juce::LookAndFeel* lookAndFeel = nullptr;
    const Settings settings;

    State state = State::Idle;
    Release release;
    Installer installer;
    juce::StringArray allowedHosts;
    juce::String downloadedFile;
    double progress = 0.0;
    juce::int64 downloadedBytes = 0;
    juce::String problemTitle, problemText;

    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Job> job;
    int generation = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
} // namespace orvane::update
