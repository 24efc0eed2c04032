/*
 * Drives the in-plug-in update flow as a state machine shown on an overlay card over the host
 * component: fetch and open a signed manifest, download the chosen installer, check its size and
 * SHA-256, then launch it. Slow steps run on one Job thread at a time through startJob. The work
 * lambdas get copies of what they need and report back only through post, which runs their results
 * on the message thread. Each job carries a generation number, and stopJob or a new job bumps the
 * counter, so results from a superseded worker are dropped. Every state change ends in showCard,
 * and downloads go into a freshly made owner-only folder that is deleted on any failure or
 * mismatch.
 */
#include "update/UpdateChecker.h"
#include "update/UpdateJob.h"
#include "update/UpdateOverlay.h"
#include "update/UpdatePlatform.h"
#include "update/Utf8Text.h"

#include <juce_cryptography/juce_cryptography.h>

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace orvane::update
{
namespace
{
    // The manifest download stops at 1 MiB (1048576 bytes), the limit passed to connection.get.
    constexpr size_t manifestLimit = 1048576;
    // Progress reaches the message thread at most every 80 ms, plus the first and final callbacks.
    constexpr double progressIntervalMs = 80.0;
    const juce::String checkFailed = "Couldn't check for updates";

    // Maps one hex digit to its value. Any other character reaches the throw, which cannot run in
    // a constant expression, so a bad key stops the build instead of throwing at run time.
    constexpr uint8_t nibble (char c)
    {
        return c >= '0' && c <= '9'   ? uint8_t (c - '0')
               : c >= 'a' && c <= 'f' ? uint8_t (c - 'a' + 10)
               : c >= 'A' && c <= 'F' ? uint8_t (c - 'A' + 10)
                                      : throw "the update key must be 64 hex digits";
    }

    // The key is checked while compiling: 64 hex digits or the build stops.
    constexpr PublicKey keyFromHexLiteral (const char (&hex)[65])
    {
        PublicKey key {};

        // Byte i comes from digits 2i and 2i+1, high nibble first: the pair "3f" gives 0x3f.
        for (size_t i = 0; i < key.size(); ++i)
            key[i] = uint8_t ((nibble (hex[2 * i]) << 4) | nibble (hex[2 * i + 1]));

        return key;
    }

    // constexpr forces keyFromHexLiteral to run while compiling. The literal must also be exactly
    // 64 characters to bind to the 65-char array parameter.
    constexpr PublicKey makerKey = keyFromHexLiteral (AUROLEN_UPDATE_PUBLIC_KEY);

    // Another port is for the tests' local server only; a release always uses 443.
    UpdateChecker::Settings withReleasePort (UpdateChecker::Settings settings)
    {
       #if ! AUROLEN_TEST_HOOKS
        settings.httpsPort = "443";
       #endif
        return settings;
    }

   #if JUCE_LINUX || JUCE_MAC
    // lstat does not follow a final symbolic link, so a link to a directory fails S_ISDIR. The
    // folder must also belong to the effective user id.
    bool ownedByThisUser (const juce::File& folder)
    {
        struct stat info {};
        return lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
               && info.st_uid == geteuid();
    }

    // Fails if the name exists already, so the folder is new and only ours.
    bool makeOwnFolder (const juce::File& folder)
    {
        // Mode 0700 keeps other users out; the umask can only remove bits from it.
        return mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0;
    }
   #else
    // Elsewhere ownership isn't checked: any existing directory passes, and a folder counts as
    // newly made only if nothing of that name existed.
    bool ownedByThisUser (const juce::File& folder) { return folder.isDirectory(); }
    bool makeOwnFolder (const juce::File& folder) { return ! folder.exists() && folder.createDirectory(); }
   #endif

    // Earlier downloads of this product; only folders the checker itself names, and only inside
    // a folder of this user: in a shared temporary folder anything else may be someone else's.
    void deleteEarlierDownloads (const juce::String& productKey, const juce::File& temporaryFolder)
    {
        auto root = UpdateChecker::updatesFolder (temporaryFolder);

        if (! ownedByThisUser (root))
            return;

        // Matches only direct children named productKey plus a hyphen, the pattern
        // makeDownloadFolder uses. Each one must pass the ownership check itself before it is
        // deleted.
        for (auto& folder : root.findChildFiles (juce::File::findDirectories, false, productKey + "-*"))
            if (ownedByThisUser (folder))
                folder.deleteRecursively();
    }

    // Passes a stream through until asked to stop, then reads as finished.
    class StoppableInput : public juce::InputStream
    {
    public:
        // The source stream and the stop function are both held by reference and must outlive this
        // object; sha256Of keeps both alive for the whole hash.
        StoppableInput (juce::InputStream& sourceToRead, const std::function<bool()>& shouldStopNow)
            : source (sourceToRead), shouldStop (shouldStopNow) {}

        bool stopped = false;

        juce::int64 getTotalLength() override { return source.getTotalLength(); }
        bool isExhausted() override { return stopped || source.isExhausted(); }
        juce::int64 getPosition() override { return source.getPosition(); }
        bool setPosition (juce::int64 position) override { return source.setPosition (position); }

        int read (void* destination, int bytes) override
        {
            // Once the stop function has said yes, stopped stays set, so later reads and
            // isExhausted keep reporting the end. An empty function never stops the stream.
            if (stopped || (shouldStop && shouldStop()))
            {
                stopped = true;
                return 0;
            }
            return source.read (destination, bytes);
        }

    private:
        juce::InputStream& source;
        const std::function<bool()>& shouldStop;
    };
} // namespace

// Production settings: the manifest URL comes from AUROLEN_UPDATE_HOST, the key from makerKey, and
// installers and pages go through the platform helpers.
UpdateChecker::Settings UpdateChecker::releaseSettings()
{
    Settings release;
    release.manifestUrl = juce::String ("https://") + AUROLEN_UPDATE_HOST + "/updates/manifest.json";
    release.publicKey = makerKey;
    release.platformKey = UpdatePlatform::thisPlatformKey();
    release.osVersion = thisOsVersion();
    release.temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    release.launchInstaller = [] (const juce::File& file) { return UpdatePlatform::launchInstaller (file); };
    release.openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    return release;
}

UpdateChecker::UpdateChecker (juce::String product, juce::String version, juce::Component& hostComponent,
                              juce::LookAndFeel* lf)
    : UpdateChecker (std::move (product), std::move (version), hostComponent, lf, releaseSettings())
{
}

// Every Settings passes through withReleasePort, so in a release build the port given here is
// replaced by 443.
UpdateChecker::UpdateChecker (juce::String product, juce::String version, juce::Component& hostComponent,
                              juce::LookAndFeel* lf, Settings settingsToUse)
    : productKey (std::move (product)),
      versionText (std::move (version)),
      host (hostComponent),
      lookAndFeel (lf),
      settings (withReleasePort (std::move (settingsToUse)))
{
    // The listener lets componentMovedOrResized keep the overlay the size of the host.
    host.addComponentListener (this);
}

UpdateChecker::~UpdateChecker()
{
    // The worker is stopped before the listener and overlay go. Anything it already queued is
    // dropped by post's checks.
    stopJob();
    host.removeComponentListener (this);

    if (overlay != nullptr)
        host.removeChildComponent (overlay.get());

    overlay.reset();
}

bool UpdateChecker::isBusy() const
{
    // Jobs are started only in these three states, so close() and checkNow use this test to know
    // whether a worker may be running.
    return state == State::Checking || state == State::Downloading || state == State::Verifying;
}

void UpdateChecker::setState (State newState)
{
    state = newState;
}

// A problem always puts the checker in State::Problem, whose primary action opens the download
// page.
void UpdateChecker::setProblem (const juce::String& title, const juce::String& text)
{
    problemTitle = title;
    problemText = text;
    state = State::Problem;
}

//==============================================================================
void UpdateChecker::startJob (Work work)
{
    // Stopping first keeps at most one worker alive. Incrementing generation gives the new job a
    // number no earlier job carries.
    stopJob();
    ++generation;
    job = std::make_unique<Job> (*this, generation, std::move (work));
    job->startThread();
}

void UpdateChecker::stopJob()
{
    if (job == nullptr)
        return;

    // The thread flag stops the hash and the download's progress callback; cancel is for the
    // connection, whose cancelled flag the run methods test before posting.
    job->signalThreadShouldExit();
    job->connection.cancel();

    // The download and the hash both stop when asked, so this wait is normally short. A worker
    // stuck past it (a hung file system, say) is let go rather than waited for, which would
    // freeze the host's window; it ends on its own and posts nothing, its generation being stale.
    if (job->waitForThreadToExit (8000))
        job.reset();
    else
        static_cast<void> (job.release());
    // Callbacks already queued by the stopped job are dropped when they run. Example: a
    // generation-4 job posts progress, close() stops it and generation becomes 5, so the queued
    // lambda compares 4 with 5 and does nothing.
    ++generation;
}

void UpdateChecker::post (Job& from, std::function<void (UpdateChecker&)> function)
{
    // The checker is captured through the job's checker member, whose get() is null once the
    // checker is gone. The function runs only if the checker is alive and the job is still
    // current.
    juce::MessageManager::callAsync ([checker = from.checker, jobGeneration = from.generation,
                                      function = std::move (function)]
                                     {
                                         auto* target = checker.get();

                                         if (target != nullptr && target->generation == jobGeneration)
                                             function (*target);
                                     });
}

//==============================================================================
void UpdateChecker::checkNow()
{
    // A second check while one is running just shows the card again; the job is not restarted.
    if (isBusy())
    {
        showCard();
        return;
    }

    auto current = Version::parse (versionText);

    if (! current)
    {
        setProblem (checkFailed, "This build's version (" + versionText + ") is not a version number.");
        showCard();
        return;
    }

    // Earlier results are cleared so neither the card nor startDownload can use a previous release
    // or host list.
    release = {};
    allowedHosts.clear();
    downloadedFile = {};
    setState (State::Checking);
    showCard();

    // The worker gets copies of the settings and the parsed version, so it reads nothing on the
    // checker while running.
    startJob ([url = settings.manifestUrl, key = settings.publicKey, port = settings.httpsPort,
               platform = settings.platformKey, os = settings.osVersion, product = productKey,
               version = *current] (Job& running)
              { runCheck (running, url, key, port, platform, os, product, version); });
}

// Runs on the worker thread. Every outcome except cancellation ends in exactly one post: a network
// problem, a manifest rejected by openManifest, or the verdict with the manifest's allowed hosts.
void UpdateChecker::runCheck (Job& running, juce::String url, PublicKey key, juce::String port,
                              juce::String platformKey, std::optional<Version> osVersion,
                              juce::String product, Version current)
{
    Connection::Got got;

    if (! urlAllowedForManifestOnPort (url, port))
        got.error = "the update address is not https";
    else
        got = running.connection.get (url, manifestLimit);

    // A cancelled request posts nothing, because whatever stopped it has already changed the
    // state.
    if (running.connection.cancelled)
        return;

    if (got.error.isNotEmpty() || got.status != 200)
    {
        // Transport errors are reported as given; otherwise the status becomes the reason, e.g.
        // "the update server answered 404".
        auto error = got.error.isNotEmpty() ? got.error : "the update server answered " + juce::String (got.status);
        post (running, [error] (UpdateChecker& checker)
              {
                  checker.setProblem (checkFailed, "No answer from the update server (" + error
                                                       + "). Check your internet connection and try again, "
                                                         "or get the latest version from the download page.");
                  checker.showCard();
              });
        return;
    }

    // A body that isn't valid UTF-8 is passed on as an empty string instead of stopping here.
    auto opened = openManifest (Utf8Text::decode (got.body).value_or (juce::String()), key, port);

    if (! opened.accepted())
    {
        post (running, [message = opened.message] (UpdateChecker& checker)
              {
                  checker.setProblem (checkFailed, "The update information could not be verified (" + message
                                                       + "), so nothing was downloaded. Please get the latest "
                                                         "version from the download page.");
                  checker.showCard();
              });
        return;
    }

    auto verdict = evaluate (opened.manifest, product, current, platformKey, osVersion);
    // The allowed hosts are stored on the message thread, and startDownload later checks the
    // installer URL against them.
    post (running, [verdict, platformKey, osVersion, hosts = opened.manifest.allowedHosts] (UpdateChecker& checker)
          {
              checker.allowedHosts = hosts;
              checker.checked (verdict, platformKey, osVersion);
          });
}

// Copies the verdict into release and installer, then picks the state. NotListed is treated like
// UpToDate, and only UpdateAvailable offers a download.
void UpdateChecker::checked (const Verdict& verdict, const juce::String& platformKey,
                             const std::optional<Version>& osVersion)
{
    release.key = verdict.key;
    release.name = verdict.name;
    release.notes = verdict.notes;
    release.page = verdict.page;
    release.version = verdict.version;
    release.platforms = verdict.platforms;
    installer = { verdict.url, verdict.size, verdict.sha256, verdict.minOs };

    auto v = release.version.toString();
    auto os = UpdatePlatform::osName (platformKey);

    switch (verdict.kind)
    {
        case Verdict::UpdateAvailable:
            setState (State::Available);
            break;

        case Verdict::NoInstaller:
            setProblem ("Version " + v + " is available",
                        "There is no installer for " + os + " in this update yet. Please get it from the download page.");
            break;

        // The text always names the minimum OS, but names this computer's version only when it is
        // known.
        case Verdict::NeedsNewerOs:
            setProblem ("Version " + v + " needs a newer " + os,
                        "It needs " + os + " " + installer.minOs + " or later"
                            + (osVersion ? ", and this computer has " + osVersion->toString() : juce::String())
                            + ". The version you have keeps working.");
            break;

        case Verdict::UpToDate:
        case Verdict::NotListed:
            setState (State::UpToDate);
            break;
    }

    showCard();
}

//==============================================================================
void UpdateChecker::startDownload()
{
    // Whether the installer URL is allowed is decided here on the message thread, and the worker
    // receives only the result.
    auto allowed = urlAllowedOnPort (installer.url, allowedHosts, settings.httpsPort);

    // Progress starts at zero so the card never shows a previous download's figures.
    progress = 0.0;
    downloadedBytes = 0;
    setState (State::Downloading);
    showCard();

    startJob ([chosen = installer, product = productKey, version = release.version,
               platform = settings.platformKey, allowed, folder = settings.temporaryFolder] (Job& running)
              { runDownload (running, chosen, product, version, platform, allowed, folder); });
}

// Runs on the worker. It refuses a disallowed URL before touching the disk, clears earlier
// downloads, downloads into a new folder, then hashes. The folder is deleted on cancellation,
// failure or mismatch, so only a verified file is left.
void UpdateChecker::runDownload (Job& running, Installer chosen, juce::String product, Version version,
                                 juce::String platformKey, bool allowed, juce::File temporaryFolder)
{
    if (! allowed)
    {
        post (running, [] (UpdateChecker& checker)
              {
                  checker.setProblem ("Download refused", "The installer's address is not one we trust.");
                  checker.showCard();
              });
        return;
    }

    deleteEarlierDownloads (product, temporaryFolder);
    // An empty juce::File from makeDownloadFolder means no owned folder could be made.
    auto folder = makeDownloadFolder (product, temporaryFolder);

    if (folder == juce::File())
    {
        post (running, [path = updatesFolder (temporaryFolder).getFullPathName()] (UpdateChecker& checker)
              { checker.downloadFailed ("could not write to " + path); });
        return;
    }

    auto file = folder.getChildFile (UpdatePlatform::installerFileName (product, version, platformKey));

    auto lastReport = 0.0;
    auto first = true;
    // The callback gets the bytes received so far. Returning false ends the download once the
    // thread has been asked to exit.
    auto got = running.connection.download (chosen.url, file, chosen.size, [&] (juce::int64 total)
    {
        if (running.threadShouldExit())
            return false;

        auto now = juce::Time::getMillisecondCounterHiRes();

        // Reports go out on the first call, when at least 80 ms have passed since the last report,
        // and when the total reaches the expected size, so the bar ends full. Example: calls at 0,
        // 30, 70 and 95 ms report at 0 and 95.
        if (first || now - lastReport >= progressIntervalMs || total == chosen.size)
        {
            first = false;
            lastReport = now;
            post (running, [total, size = chosen.size] (UpdateChecker& checker)
                  {
                      checker.downloadedBytes = total;
                      // A size below one would divide by zero, so the fraction falls back to 0.
                      checker.progress = size < 1 ? 0.0 : (double) total / (double) size;
                      checker.refreshCardProgress();
                  });
        }

        return true;
    });

    // Cancellation deletes the partial download and posts nothing, as in runCheck.
    if (running.connection.cancelled)
    {
        folder.deleteRecursively();
        return;
    }

    if (got.error.isNotEmpty() || got.status != 200)
    {
        folder.deleteRecursively();
        post (running, [error = got.error] (UpdateChecker& checker) { checker.downloadFailed (error); });
        return;
    }

    // The card shows Verifying while the hash runs on this thread.
    post (running, [] (UpdateChecker& checker)
          {
              checker.setState (State::Verifying);
              checker.showCard();
          });

    if (fileMatches (file, chosen, running))
    {
        post (running, [path = file.getFullPathName()] (UpdateChecker& checker)
              {
                  checker.downloadedFile = path;
                  checker.setState (State::ReadyToInstall);
                  checker.showCard();
              });
        return;
    }

    folder.deleteRecursively();
    post (running, [] (UpdateChecker& checker) { checker.hashRefused(); });
}

// The cheap tests come first, so a missing file or wrong size is rejected without hashing. Both
// digests are lowercase before comparing, and an interrupted hash gives an empty string rather
// than a digest.
bool UpdateChecker::fileMatches (const juce::File& file, const Installer& expected, const Job& running)
{
    return file.existsAsFile() && file.getSize() == expected.size
           && sha256Of (file, [&running] { return running.threadShouldExit(); }) == expected.sha256.toLowerCase();
}

void UpdateChecker::downloadFailed (const juce::String& error)
{
    setProblem ("The download didn't finish", "The update could not be downloaded (" + error + "). Nothing was installed. "
                                              "Try again, or get the installer from the download page.");
    showCard();
}

void UpdateChecker::hashRefused()
{
    setProblem ("The download could not be verified",
                "It did not match the signed update information, so it was deleted and not opened. "
                "Try again, or get the installer from the download page.");
    showCard();
}

//==============================================================================
void UpdateChecker::openInstaller()
{
    // The file is hashed again before launching, since it has sat in the temporary folder since
    // the first check.
    setState (State::Verifying);
    showCard();

    startJob ([file = juce::File (downloadedFile), expected = installer] (Job& running)
              {
                  auto stillMatches = fileMatches (file, expected, running);
                  post (running, [file, stillMatches] (UpdateChecker& checker)
                        { checker.installerChecked (file, stillMatches); });
              });
}

void UpdateChecker::installerChecked (const juce::File& file, bool stillMatches)
{
    // A file that no longer matches is removed with its folder and its path cleared, so it cannot
    // be offered again.
    if (! stillMatches)
    {
        file.getParentDirectory().deleteRecursively();
        downloadedFile = {};
        hashRefused();
        return;
    }

    // launchInstaller reports failure as a non-empty message. The file is then kept, and the
    // message tells the user where it is.
    auto error = settings.launchInstaller (file);

    if (error.isNotEmpty())
        setProblem ("The installer didn't open", error + ". It is saved at " + file.getFullPathName()
                                                     + " -- you can open it from there, or get it from the download page.");
    else
        setState (State::InstallerOpen);

    showCard();
}

void UpdateChecker::openDownloadPage()
{
    // Only an https page from the manifest is opened; anything else falls back to AUROLEN_WEB_URL.
    settings.openInBrowser (juce::URL (release.page.startsWith ("https://") ? release.page
                                                                            : juce::String (AUROLEN_WEB_URL)));
}

// The card's main button. Its meaning follows the state, and in Problem it opens the download page
// and closes the card.
void UpdateChecker::primaryClicked()
{
    switch (state)
    {
        case State::Available:      startDownload(); break;
        case State::ReadyToInstall: openInstaller(); break;
        case State::Problem:        openDownloadPage(); close(); break;
        case State::Idle:
        case State::Checking:
        case State::UpToDate:
        case State::Downloading:
        case State::Verifying:
        case State::InstallerOpen:  close(); break;
    }
}

void UpdateChecker::close()
{
    // Only a busy checker has a job to stop. The Idle state then makes showCard hide the overlay.
    if (isBusy())
        stopJob();

    setState (State::Idle);
    showCard();
}

//==============================================================================
void UpdateChecker::showCard()
{
    // The overlay is created on first use and kept; afterwards only its visibility, parent and
    // bounds change.
    if (overlay == nullptr)
    {
        overlay = std::make_unique<Overlay> (*this);

        if (lookAndFeel != nullptr)
            overlay->setLookAndFeel (lookAndFeel);
    }

    if (state == State::Idle)
    {
        overlay->setVisible (false);
        return;
    }

    // The overlay is added to the host once. toFront(false) raises it over the host's other
    // children without taking keyboard focus.
    if (overlay->getParentComponent() != &host)
        host.addChildComponent (overlay.get());

    overlay->setBounds (host.getLocalBounds());
    overlay->setVisible (true);
    overlay->toFront (false);
    // configure runs on every showCard, so the card's contents follow the current state.
    overlay->configure();
}

void UpdateChecker::refreshCardProgress()
{
    if (overlay != nullptr)
        overlay->refreshProgress();
}

void UpdateChecker::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only size matters, since the overlay always fills the host's local bounds.
    if (wasResized && overlay != nullptr)
        overlay->setBounds (host.getLocalBounds());
}

//==============================================================================
bool UpdateChecker::urlAllowedForManifest (const juce::String& url)
{
    // The public form checks against the release port 443.
    return urlAllowedForManifestOnPort (url, "443");
}

bool UpdateChecker::urlAllowedForManifestOnPort (const juce::String& url, const juce::String& port)
{
    // The allowed host list is the URL's own lowercased domain, so the host part always passes and
    // urlAllowedOnPort's other tests, the port among them, decide.
    return urlAllowedOnPort (url, { juce::URL (url).getDomain().toLowerCase() }, port);
}

juce::String UpdateChecker::sha256Of (const juce::File& file, const std::function<bool()>& shouldStop)
{
    auto in = std::make_unique<juce::FileInputStream> (file);

    if (in->failedToOpen())
        return {};

    // The hash reads 64 bytes at a time; the buffer keeps that from being a system call each.
    juce::BufferedInputStream buffered (in.release(), 1 << 16, true);
    // Stopping is checked before each read. When it fires, SHA256 sees the stream end early, so
    // the partial digest is discarded below. BufferedInputStream owns the released file stream.
    StoppableInput input (buffered, shouldStop);
    auto hash = juce::SHA256 (input).toHexString().toLowerCase();
    return input.stopped ? juce::String() : hash;
}

juce::File UpdateChecker::updatesFolder (const juce::File& temporaryFolder)
{
    // This fixed name under the temporary folder is shared by makeDownloadFolder and
    // deleteEarlierDownloads.
    return temporaryFolder.getChildFile ("Orvane Updates");
}

// Returns a new folder named product, a hyphen and a random 64-bit hex number. It returns an empty
// File when the updates folder is not this user's or 100 random names are all taken.
juce::File UpdateChecker::makeDownloadFolder (const juce::String& product, const juce::File& temporaryFolder)
{
    auto root = updatesFolder (temporaryFolder);
    root.createDirectory();

    juce::Random random;
    auto folder = root.getChildFile (product + "-" + juce::String::toHexString (random.nextInt64()));

    // The temporary folder may be shared with other users: the download goes only into a folder
    // this process has just made itself, inside one that belongs to this user.
    if (! ownedByThisUser (root))
        return {};

    // makeOwnFolder fails on an existing name, so a clash just draws another random name.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (makeOwnFolder (folder))
            return folder;

        folder = root.getChildFile (product + "-" + juce::String::toHexString (random.nextInt64()));
    }

    return {};
}

} // namespace orvane::update
