/*
 * End-to-end tests of the checker against the fixture's HTTPS server. They cover one full check,
 * download, verify and launch, plus tables of wrong lists and failing downloads that each run as
 * their own test. Single tests cover size limits, redirects, bad addresses, cancelling, folder
 * ownership and hashing. Each problem card's sentence is checked whole, built from the shared
 * opening and closing texts around the detail a case names. Most tests also check what the server
 * was asked for and what was left on disk or launched, so a refusal is seen to leave no request,
 * file or launch behind.
 */
#include "CheckerFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane::update;
using namespace orvane::update::testing;

namespace
{
// Each message is an opening, a detail and a closing; tests join them around the expected detail.
const juce::String notVerified = "The update information could not be verified (";
const juce::String notVerifiedEnd = "), so nothing was downloaded. Please get the latest version from the download page.";
const juce::String noAnswer = "No answer from the update server (";
const juce::String noAnswerEnd = "). Check your internet connection and try again, or get the latest version from the download page.";
const juce::String downloadFailed = "The update could not be downloaded (";
const juce::String downloadFailedEnd = "). Nothing was installed. Try again, or get the installer from the download page.";
} // namespace

// A plain name for tests that need only the fixture's defaults.
class UpdateCheckerServer : public CheckerFixture
{
};

TEST_F (UpdateCheckerServer, ChecksDownloadsVerifiesAndOpensTheInstaller)
{
    // checkNow switches to Checking at once, while the request runs in the background.
    checker->checkNow();
    EXPECT_EQ (checker->getState(), State::Checking);
    ASSERT_TRUE (settlesIn (State::Available)) << checker->getProblemText();

    EXPECT_EQ (checker->getRelease().name, "Gyrelle Aurolen");
    EXPECT_EQ (checker->getRelease().version.toString(), "1.2.0");
    EXPECT_EQ (checker->getInstaller().url, server.url (installerPath));
    // The allowed hosts come from the signed list: here only the loopback host.
    EXPECT_EQ (checker->getAllowedHosts(), juce::StringArray { "127.0.0.1" });
    // The check fetched the list and nothing else.
    EXPECT_EQ (server.requests(), juce::StringArray { manifestPath });

    checker->primaryClicked();
    EXPECT_EQ (checker->getState(), State::Downloading);
    // Downloading is entered before the first byte arrives.
    ASSERT_TRUE (settlesIn (State::ReadyToInstall)) << checker->getProblemText();

    EXPECT_DOUBLE_EQ (checker->getProgress(), 1.0);
    EXPECT_EQ (checker->getDownloadedBytes(), (juce::int64) installerBytes.getSize());
    juce::File file (checker->getDownloadedFile());
    EXPECT_EQ (file.getFileName(), "Aurolen-1.2.0-linux-x86_64.deb");
    // Each download gets its own folder, named from the product key, inside the updates folder.
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), UpdateChecker::updatesFolder (temporaryFolder));
    EXPECT_TRUE (file.getParentDirectory().getFileName().startsWith ("Aurolen-"));
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    EXPECT_EQ (saved, installerBytes);
    // A finished download is not opened until the user asks for it.
    EXPECT_TRUE (launched.isEmpty());

    checker->primaryClicked();
    // Opening first re-checks the file in Verifying, and only then launches it.
    EXPECT_EQ (checker->getState(), State::Verifying);
    ASSERT_TRUE (settlesIn (State::InstallerOpen)) << checker->getProblemText();
    ASSERT_EQ (launched.size(), 1);
    EXPECT_EQ (launched[0], file);

    // The opened installer stays; the next download of the product clears it away.
    EXPECT_TRUE (file.existsAsFile());
    checker->primaryClicked();
    // OK on the installer card returns to Idle.
    EXPECT_EQ (checker->getState(), State::Idle);
    ASSERT_EQ (checkAndDownload(), State::ReadyToInstall);
    EXPECT_FALSE (file.exists());
    // The second download removed the earlier folder, so only one is left.
    EXPECT_EQ (downloadFolders().size(), 1);
}

// Every way a published list can be wrong ends in the same card, and nothing is downloaded.
struct ListAttack
{
    const char* name;
    // Builds the list text to serve. other is a second signer with its own key, used by the
    // wrong-key case.
    std::function<juce::String (CheckerFixture&, TestSigner& other)> makeList;
    const char* refusal;
};

// Lets gtest print a case by its name when a parameterised test fails.
void PrintTo (const ListAttack& attack, std::ostream* out) { *out << attack.name; }

class RefusedList : public CheckerFixture, public ::testing::WithParamInterface<ListAttack>
{
public:
    // Signs with the fixture's own key, so the signature verifies and only the bent content is
    // wrong.
    juce::String signedWith (const juce::var& p) { return signer.envelope (ManifestPayload::text (p)); }

    juce::String bent (const std::function<void (juce::var&)>& bend)
    {
        auto p = payload();
        bend (p);
        return signedWith (p);
    }

    juce::String bentInstaller (const juce::Identifier& field, const juce::var& value)
    {
        return bent ([&] (juce::var& p)
                     { ManifestPayload::platform (p, "linux-x86_64").getDynamicObject()->setProperty (field, value); });
    }

    juce::String withSignatureBytes (int count)
    {
        // Signs the correct payload, then cuts the signature or zero-pads it to count bytes: 63
        // drops the last byte, and 65 appends a zero.
        auto bytes = TestSigner::bytes (ManifestPayload::text (payload()));
        auto signature = signer.signatureOf (bytes);
        signature.setSize ((size_t) count, true);
        return TestSigner::envelopeOf (manifestFormat, TestSigner::base64 (bytes), TestSigner::base64 (signature));
    }
};

TEST_P (RefusedList, ShowsWhyAndDownloadsNothing)
{
    TestSigner other;
    // other is made fresh for each test.
    publish (GetParam().makeList (*this, other));

    checker->checkNow();
    ASSERT_TRUE (settlesIn (State::Problem));
    EXPECT_EQ (checker->getProblemTitle(), "Couldn't check for updates");
    EXPECT_EQ (checker->getProblemText(), notVerified + GetParam().refusal + notVerifiedEnd);
    // A refused list leads to no request beyond the list itself.
    EXPECT_EQ (server.requests(), juce::StringArray { manifestPath });
    EXPECT_TRUE (launched.isEmpty());
    EXPECT_TRUE (downloadFolders().isEmpty());
}

namespace
{
using F = CheckerFixture;
// Each case runs on a RefusedList fixture that is passed in as CheckerFixture, so casting back
// reaches its helpers.
auto& refused (F& f) { return static_cast<RefusedList&> (f); }
// Every installer-address fault shares this one refusal text.
const char* offHost = "Aurolen linux-x86_64: the installer is not https on an allowed host";

// One row per refused list: its name, how its text is made, and the expected detail. Hosts given
// only in upper or mixed case count as naming none. localhost, port 8443, a user part, a space and
// plain http each move the installer off the allowed route. A size of zero, a size given as text
// and 4294967297 (one byte past 4 GiB) are all refused as no size.
const ListAttack listAttacks[] = {
    { "SignedByAnotherKey", [] (F& f, TestSigner& other)
      { return other.envelope (ManifestPayload::text (f.payload())); }, "the update list's signature does not verify" },
    { "PayloadChangedAfterSigning", [] (F& f, TestSigner&)
      {
          auto good = TestSigner::bytes (ManifestPayload::text (f.payload()));
          auto signature = f.signer.signatureOf (good);
          // The signature covers the original payload, and the shipped one differs from it only in
          // a version string.
          auto changed = TestSigner::bytes (ManifestPayload::text (f.payload()).replace ("1.2.0", "9.2.0"));
          return TestSigner::envelopeOf (manifestFormat, TestSigner::base64 (changed), TestSigner::base64 (signature));
      }, "the update list's signature does not verify" },
    { "Signature63Bytes", [] (F& f, TestSigner&) { return refused (f).withSignatureBytes (63); }, "the update list's signature is malformed" },
    { "Signature65Bytes", [] (F& f, TestSigner&) { return refused (f).withSignatureBytes (65); }, "the update list's signature is malformed" },
    { "WrongFormat", [] (F& f, TestSigner&)
      {
          auto bytes = TestSigner::bytes (ManifestPayload::text (f.payload()));
          // Correctly signed for the expected format, while the envelope names a different format.
          return TestSigner::envelopeOf ("orvane-update-manifest/2", TestSigner::base64 (bytes),
                                         TestSigner::base64 (f.signer.signatureOf (bytes)));
      }, "not a Orvane update manifest" },
    { "Schema2", [] (F& f, TestSigner&)
      { return refused (f).bent ([] (juce::var& p) { p.getDynamicObject()->setProperty ("schema", 2); }); },
      "unknown update list schema" },
    { "NoAllowedHosts", [] (F& f, TestSigner&)
      { return refused (f).bent ([] (juce::var& p) { p.getDynamicObject()->setProperty ("allowed_hosts", juce::Array<juce::var>()); }); },
      "the update list names no download hosts" },
    { "UpperCaseHosts", [] (F& f, TestSigner&)
      { return refused (f).bent ([] (juce::var& p) { p.getDynamicObject()->setProperty ("allowed_hosts", juce::Array<juce::var> { "LOCALHOST", "Localhost" }); }); },
      "the update list names no download hosts" },
    { "InstallerOnAnotherHost", [] (F& f, TestSigner&)
      { return refused (f).bentInstaller ("url", "https://localhost:" + f.server.portText() + F::installerPath); }, offHost },
    { "InstallerOnPort8443", [] (F& f, TestSigner&)
      { return refused (f).bentInstaller ("url", juce::String ("https://127.0.0.1:8443") + F::installerPath); }, offHost },
    { "InstallerWithUserPart", [] (F& f, TestSigner&)
      { return refused (f).bentInstaller ("url", "https://me@127.0.0.1:" + f.server.portText() + F::installerPath); }, offHost },
    { "InstallerWithSpace", [] (F& f, TestSigner&)
      { return refused (f).bentInstaller ("url", f.server.url ("/dl/Aurolen 1.2.0.deb")); }, offHost },
    { "InstallerOnHttp", [] (F& f, TestSigner&)
      { return refused (f).bentInstaller ("url", "http://127.0.0.1:" + f.server.portText() + F::installerPath); }, offHost },
    { "SizeZero", [] (F& f, TestSigner&) { return refused (f).bentInstaller ("size", 0); }, "Aurolen linux-x86_64: no size" },
    { "SizeAsText", [] (F& f, TestSigner&) { return refused (f).bentInstaller ("size", "300000"); }, "Aurolen linux-x86_64: no size" },
    { "SizeAbove4GiB", [] (F& f, TestSigner&) { return refused (f).bentInstaller ("size", (juce::int64) 4294967297LL); }, "Aurolen linux-x86_64: no size" },
    { "Sha256UpperCase", [] (F& f, TestSigner&)
      { return refused (f).bentInstaller ("sha256", F::sha256 (f.installerBytes).toUpperCase()); }, "Aurolen linux-x86_64: no sha256" },
    { "NotJson", [] (F&, TestSigner&) { return juce::String ("<html>captive portal</html>"); }, "not a Orvane update manifest" },
    { "Unsigned", [] (F& f, TestSigner&)
      {
          // An empty signature field counts as unsigned, which is a different refusal from a
          // malformed signature.
          return TestSigner::envelopeOf (manifestFormat, TestSigner::base64 (TestSigner::bytes (ManifestPayload::text (f.payload()))), "");
      }, "the update list is not signed" },
};
} // namespace

// The name generator turns each row's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P (Attacks, RefusedList, ::testing::ValuesIn (listAttacks),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (UpdateCheckerServer, RefusesAReplyAboveOneMebibyteAndTakesOneOfExactlyThatSize)
{
    auto list = signer.envelope (ManifestPayload::text (payload()));
    // Pads with spaces, which JSON allows after the value, to exactly 1048576 bytes. The limit
    // itself is accepted, and one more byte is refused.
    auto padded = list + juce::String::repeatedString (" ", 1048576 - list.getNumBytesAsUTF8());
    ASSERT_EQ (padded.getNumBytesAsUTF8(), 1048576u);

    publish (padded);
    checker->checkNow();
    EXPECT_TRUE (settlesIn (State::Available)) << checker->getProblemText();

    // close resets the checker, so the next checkNow starts a new check.
    checker->close();
    publish (padded + " ");
    checker->checkNow();
    ASSERT_TRUE (settlesIn (State::Problem));
    EXPECT_EQ (checker->getProblemTitle(), "Couldn't check for updates");
    EXPECT_EQ (checker->getProblemText(), noAnswer + "the reply was too large" + noAnswerEnd);
}

TEST_F (UpdateCheckerServer, DoesNotFollowARedirect)
{
    auto route = std::make_unique<juce::DynamicObject>();
    route->setProperty ("status", 302);
    // The redirect target is served too, so a followed redirect would succeed and would show in
    // the request log.
    route->setProperty ("location", server.url ("/elsewhere/manifest.json"));
    server.setRoute (manifestPath, juce::var (route.release()));
    server.serve ("/elsewhere/manifest.json", "manifest.json");

    checker->checkNow();
    ASSERT_TRUE (settlesIn (State::Problem));
    EXPECT_EQ (checker->getProblemText(), noAnswer + "the update server answered 302" + noAnswerEnd);
    EXPECT_EQ (server.requests(), juce::StringArray { manifestPath });
}

TEST_F (UpdateCheckerServer, MakesNoRequestToAListAddressOffPort443OrOnHttp)
{
    // Port 8443 differs from the configured https port, and the second address uses http. Both are
    // refused before any connection is made.
    for (auto address : { juce::String ("https://127.0.0.1:8443") + manifestPath,
                          "http://127.0.0.1:" + server.portText() + manifestPath })
    {
        auto s = settings();
        s.manifestUrl = address;
        checker = std::make_unique<UpdateChecker> ("Aurolen", "1.0.0", host, nullptr, s);
        checker->checkNow();
        ASSERT_TRUE (settlesIn (State::Problem)) << address;
        EXPECT_EQ (checker->getProblemText(), noAnswer + "the update address is not https" + noAnswerEnd);
    }

    // Neither address reached the server.
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (UpdateCheckerServer, ReportsAnUntrustedOrSilentServerAsNoAnswer)
{
    UpdateTestServer untrusted (false);
    ASSERT_TRUE (untrusted.problem().isEmpty()) << untrusted.problem().toStdString();
    untrusted.addFile ("manifest.json", signer.envelope (ManifestPayload::text (payload())));
    untrusted.serve (manifestPath, "manifest.json");

    juce::StreamingSocket closed;
    // Listening on port 0 takes a free port from the system. Closing it straight away leaves a
    // port that nothing answers on.
    ASSERT_TRUE (closed.createListener (0, "127.0.0.1"));
    auto closedPort = juce::String (closed.getBoundPort());
    closed.close();

    for (auto port : { untrusted.portText(), closedPort })
    {
        auto s = settings();
        s.manifestUrl = "https://127.0.0.1:" + port + manifestPath;
        s.httpsPort = port;
        checker = std::make_unique<UpdateChecker> ("Aurolen", "1.0.0", host, nullptr, s);
        checker->checkNow();
        ASSERT_TRUE (settlesIn (State::Problem)) << port;
        // An untrusted certificate and a closed port give the same text.
        EXPECT_EQ (checker->getProblemText(), noAnswer + "no answer from the update server (are you online?)" + noAnswerEnd);
    }
}

TEST_F (UpdateCheckerServer, ShowsTheVerdictForEachKindOfList)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::var&)> bend;
        const char* version;
        State state;
        const char* title;
        const char* text;
    };

    // Returns the listed product's object, so cases can edit its platforms.
    auto product = [] (juce::var& p) { return ManifestPayload::product (p).getDynamicObject(); };
    // Each case bends the list, sets this build's version and expects a state and card text. A
    // build at or above 1.2.0, and a product missing from the list, both count as up to date.
    const Case cases[] = {
        { "same version", [] (juce::var&) {}, "1.2.0", State::UpToDate, "", "" },
        { "older version", [] (juce::var&) {}, "1.3", State::UpToDate, "", "" },
        { "not listed", [] (juce::var& p) { p.getDynamicObject()->setProperty ("products", juce::var (new juce::DynamicObject())); },
          "1.0.0", State::UpToDate, "", "" },
        { "no installer", [=] (juce::var& p) { product (p)->getProperty ("platforms").getDynamicObject()->removeProperty ("linux-x86_64"); },
          "1.0.0", State::Problem, "Version 1.2.0 is available",
          "There is no installer for Linux in this update yet. Please get it from the download page." },
        { "newer system needed", [] (juce::var& p) { ManifestPayload::platform (p, "linux-x86_64").getDynamicObject()->setProperty ("min_os", "14"); },
          "1.0.0", State::Problem, "Version 1.2.0 needs a newer Linux",
          "It needs Linux 14 or later, and this computer has 13.6. The version you have keeps working." },
    };

    for (auto& c : cases)
    {
        auto p = payload();
        c.bend (p);
        publish (p);

        auto s = settings();
        // 13.6 is below the min_os of 14 that the newer-system case sets.
        s.osVersion = Version::parse ("13.6");
        checker = std::make_unique<UpdateChecker> ("Aurolen", c.version, host, nullptr, s);
        checker->checkNow();
        ASSERT_TRUE (settlesIn (c.state)) << c.what << ": " << checker->getProblemText();
        EXPECT_EQ (checker->getProblemTitle(), juce::String (c.title)) << c.what;
        EXPECT_EQ (checker->getProblemText(), juce::String (c.text)) << c.what;
    }

    // No case offered a download, so the installer was never asked for.
    EXPECT_EQ (installerRequests(), 0);
}

TEST_F (UpdateCheckerServer, CancelDuringTheCheckDropsTheLateReply)
{
    // The reply is held back 1.5 seconds, long enough to cancel while it is pending.
    serveSlowly (manifestPath, "manifest.json", 1.5);

    checker->checkNow();
    // Waits until the request has reached the server, so the cancel lands in the middle of it.
    ASSERT_TRUE (pumpUntil ([&] { return server.requests().size() == 1; }));

    auto started = juce::Time::getMillisecondCounter();
    card().secondary.triggerClick();
    pumpUntil ([&] { return checker->getState() == State::Idle; }, 2000);
    EXPECT_EQ (checker->getState(), State::Idle);
    // Cancelling must not wait for the request to end.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 8000u);

    // 2.5 seconds passes the 1.5-second hold, so the late reply has arrived by now and must have
    // been dropped.
    pumpFor (2500);
    EXPECT_EQ (checker->getState(), State::Idle);
    EXPECT_FALSE (card().isVisible());
    EXPECT_TRUE (checker->getRelease().name.isEmpty());
}

TEST_F (UpdateCheckerServer, AResultAlreadyPostedWhenTheCheckIsCancelledIsDropped)
{
    checker->checkNow();

    // The worker finishes and posts while the message loop is not running.
    auto end = juce::Time::getMillisecondCounter() + 15000;
    // Sleeps instead of pumping messages, so the worker's result sits queued on the message thread
    // and is not yet delivered.
    while (server.requests().isEmpty() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    // Gives the reply time to be read and its result to be posted.
    juce::Thread::sleep (1500);

    checker->close();
    // Delivers the queued result after close; it must be ignored.
    pumpFor (500);
    EXPECT_EQ (checker->getState(), State::Idle);
    EXPECT_TRUE (checker->getRelease().name.isEmpty());
}

TEST_F (UpdateCheckerServer, CheckingAgainWhileBusyOnlyShowsTheCard)
{
    serveSlowly (manifestPath, "manifest.json", 0.5);

    checker->checkNow();
    // Hidden by hand, to see the second checkNow bring the card back.
    card().setVisible (false);
    checker->checkNow();
    EXPECT_TRUE (card().isVisible());
    ASSERT_TRUE (settlesIn (State::Available));
    // The second call started no new request.
    EXPECT_EQ (server.requests().size(), 1);
}

TEST_F (UpdateCheckerServer, RefusesAVersionThatIsNotANumber)
{
    checker = makeChecker ("1.x");
    checker->checkNow();
    // The version is refused at once, before any request is made.
    EXPECT_EQ (checker->getState(), State::Problem);
    EXPECT_EQ (checker->getProblemTitle(), "Couldn't check for updates");
    EXPECT_EQ (checker->getProblemText(), "This build's version (1.x) is not a version number.");
    pumpFor (200);
    EXPECT_TRUE (server.requests().isEmpty());
}

// A download that fails in any way is deleted, reported, and never opened.
struct DownloadFault
{
    const char* name;
    std::function<void (CheckerFixture&)> arrange;
    const char* title;
    const char* error; // inside the card's sentence; empty for the verification card
};

void PrintTo (const DownloadFault& fault, std::ostream* out) { *out << fault.name; }

class FailedDownload : public CheckerFixture, public ::testing::WithParamInterface<DownloadFault>
{
};

TEST_P (FailedDownload, LeavesNothingBehindAndOpensNothing)
{
    // Each fault changes only what the server does on the installer route.
    GetParam().arrange (*this);

    EXPECT_EQ (checkAndDownload(), State::Problem);
    EXPECT_EQ (checker->getProblemTitle(), juce::String (GetParam().title));

    // An empty error stands for the verification card, whose text is fixed.
    auto expected = juce::String (GetParam().error).isNotEmpty()
                        ? downloadFailed + GetParam().error + downloadFailedEnd
                        : juce::String ("It did not match the signed update information, so it was deleted and not "
                                        "opened. Try again, or get the installer from the download page.");
    EXPECT_EQ (checker->getProblemText(), expected);

    // Whatever was written is deleted, and the checker no longer holds a path.
    EXPECT_TRUE (downloadFolders().isEmpty());
    EXPECT_TRUE (checker->getDownloadedFile().isEmpty());
    EXPECT_TRUE (launched.isEmpty());
}

namespace
{
// Serves the bytes on the installer route. A cutAfter of zero or more ends the reply after that
// many bytes; -1 sends them all.
void serveInstaller (CheckerFixture& f, const juce::MemoryBlock& bytes, int cutAfter = -1)
{
    f.server.addFile ("served.deb", bytes);
    auto route = std::make_unique<juce::DynamicObject>();
    route->setProperty ("file", "served.deb");

    if (cutAfter >= 0)
        route->setProperty ("cut_after", cutAfter);

    f.server.setRoute (F::installerPath, juce::var (route.release()));
}

// The faults are: a cut at 100000 of 300000 bytes; 370000 bytes served for a listed 300000; no
// route, which answers 404; a route with no file, which sends nothing; a redirect; and the right
// size with one bit flipped, which only the hash catches.
const DownloadFault downloadFaults[] = {
    { "StopsEarly", [] (F& f) { serveInstaller (f, f.installerBytes, 100000); },
      "The download didn't finish", "the download stopped part way (100000 of 300000 bytes)" },
    { "GrowsPastItsSize", [] (F& f)
      {
          auto bigger = f.installerBytes;
          bigger.append (f.installerBytes.getData(), 70000);
          serveInstaller (f, bigger);
      }, "The download didn't finish", "the download is larger than the update list says" },
    { "Missing", [] (F& f) { f.server.setRoute (F::installerPath, juce::var()); },
      "The download didn't finish", "the update server answered 404" },
    { "Empty", [] (F& f) { f.server.setRoute (F::installerPath, juce::var (new juce::DynamicObject())); },
      "The download didn't finish", "the download stopped part way (0 of 300000 bytes)" },
    { "Redirected", [] (F& f)
      {
          auto route = std::make_unique<juce::DynamicObject>();
          route->setProperty ("status", 302);
          route->setProperty ("location", f.server.url ("/dl/other.deb"));
          f.server.setRoute (F::installerPath, juce::var (route.release()));
          f.server.serve ("/dl/other.deb", "installer.deb");
      }, "The download didn't finish", "the update server answered 302" },
    { "BytesDiffer", [] (F& f)
      {
          auto changed = f.installerBytes;
          // XOR with 0x20 flips one bit at offset 123456, and the size still matches.
          changed[123456] = (char) (changed[123456] ^ 0x20);
          serveInstaller (f, changed);
      }, "The download could not be verified", "" },
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Faults, FailedDownload, ::testing::ValuesIn (downloadFaults),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (UpdateCheckerServer, RefusesAnInstallerChangedAfterItWasVerified)
{
    ASSERT_EQ (checkAndDownload(), State::ReadyToInstall);
    juce::File file (checker->getDownloadedFile());

    auto tampered = installerBytes;
    tampered[10] = (char) (tampered[10] ^ 1);
    // The file is changed after the download and before opening, so this tests the hash check that
    // runs again on open.
    ASSERT_TRUE (file.replaceWithData (tampered.getData(), tampered.getSize()));

    checker->primaryClicked();
    ASSERT_TRUE (settlesIn (State::Problem));
    EXPECT_EQ (checker->getProblemTitle(), "The download could not be verified");
    EXPECT_FALSE (file.exists());
    // The download's own folder goes along with the file.
    EXPECT_FALSE (file.getParentDirectory().exists());
    EXPECT_TRUE (checker->getDownloadedFile().isEmpty());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (UpdateCheckerServer, CancellingADownloadDeletesIt)
{
    ASSERT_TRUE (startSlowDownload());

    // Escape on the download card cancels it at once.
    card().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (checker->getState(), State::Idle);
    // This wait is longer than the server's 1-second hold, so a download that had kept going would
    // finish within it.
    pumpFor (1500);
    EXPECT_EQ (checker->getState(), State::Idle);
    EXPECT_TRUE (downloadFolders().isEmpty());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (UpdateCheckerServer, ReportsAnInstallerTheSystemWouldNotOpen)
{
    // A non-empty return from the launcher counts as a failed launch, and its text opens the
    // card's sentence.
    launchError = "Linux would not open the installer";
    ASSERT_EQ (checkAndDownload(), State::ReadyToInstall);
    auto path = checker->getDownloadedFile();

    checker->primaryClicked();
    ASSERT_TRUE (settlesIn (State::Problem));
    EXPECT_EQ (checker->getProblemTitle(), "The installer didn't open");
    EXPECT_EQ (checker->getProblemText(), "Linux would not open the installer. It is saved at " + path
                                              + " -- you can open it from there, or get it from the download page.");
    // After a failed launch the file is kept, so the user can open it by hand.
    EXPECT_TRUE (juce::File (path).existsAsFile());
}

TEST_F (UpdateCheckerServer, ReportsProgressWhileDownloading)
{
    juce::Array<double> seen;
    checker->checkNow();
    ASSERT_TRUE (settlesIn (State::Available));
    auto& bar = card();
    checker->primaryClicked();

    pumpUntil ([&]
               {
                   if (checker->getState() == State::Downloading)
                       seen.addIfNotAlreadyThere (bar.bar.getValue());
                   return ! checker->isBusy();
               });

    ASSERT_EQ (checker->getState(), State::ReadyToInstall);
    EXPECT_FALSE (seen.isEmpty());

    for (auto value : seen)
        EXPECT_TRUE (value >= 0.0 && value <= 1.0) << value;

    // 300000 bytes show as 0.3 MB with one decimal, for both the amount read and the total.
    EXPECT_EQ (bar.progressLabel.getText(), "0.3 of 0.3 MB");
}

TEST_F (UpdateCheckerServer, CardAsksToCloseTheDawBeforeOpeningTheInstaller)
{
    ASSERT_EQ (checkAndDownload(), State::ReadyToInstall);
    EXPECT_EQ (card().title.getText(), "Close your DAW to finish");
    EXPECT_EQ (card().body.getText(), "The installer opens next. Save your session and quit your DAW (and any other app using "
                                      "Gyrelle Aurolen) before you click Install -- a plug-in that is in use cannot be replaced.");
    EXPECT_EQ (card().primary.getButtonText(), "Open the installer");
    EXPECT_EQ (card().secondary.getButtonText(), "Later");
    EXPECT_FALSE (card().bar.isVisible());

    card().primary.triggerClick();
    // Waits because opening goes through Verifying in the background.
    ASSERT_TRUE (pumpUntil ([&] { return checker->getState() == State::InstallerOpen; }));
    EXPECT_EQ (card().title.getText(), "The installer is open");
    EXPECT_EQ (card().body.getText(), "Save your work, close your DAW, then follow the installer's steps. "
                                      "Gyrelle Aurolen 1.2.0 is ready the next time you open your DAW.");
    EXPECT_EQ (card().primary.getButtonText(), "OK");
    EXPECT_FALSE (card().secondary.isVisible());
    EXPECT_EQ (launched.size(), 1);
}

TEST_F (UpdateCheckerServer, ClosingTheEditorDuringADownloadStopsAndDeletesIt)
{
    ASSERT_TRUE (startSlowDownload());

    // Destroying the checker removes its card from the host, and its download folder is gone once
    // the server's hold has passed.
    checker.reset();
    EXPECT_EQ (host.getNumChildComponents(), 0);
    pumpFor (1500);
    EXPECT_TRUE (downloadFolders().isEmpty());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (UpdateCheckerServer, DownloadsOnlyIntoAFolderOfThisUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";

    // Someone else made the shared "Orvane Updates" folder first.
    auto root = UpdateChecker::updatesFolder (temporaryFolder);
    ASSERT_TRUE (root.createDirectory());
    // Needs root to hand the folder to another user id. Even with 0777 letting everyone write to
    // it, the checker refuses the folder because this user does not own it.
    ASSERT_EQ (chown (root.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    chmod (root.getFullPathName().toRawUTF8(), 0777);

    EXPECT_EQ (checkAndDownload(), State::Problem);
    EXPECT_EQ (checker->getProblemText(), downloadFailed + "could not write to " + root.getFullPathName() + downloadFailedEnd);
    EXPECT_TRUE (downloadFolders().isEmpty());
    // The download is refused before it starts.
    EXPECT_EQ (installerRequests(), 0);
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (UpdateCheckerServer, CleansEarlierDownloadsOnlyInItsOwnFolderAndFollowsNoLink)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";

    // Someone else's "Orvane Updates" folder: nothing in it is touched.
    auto root = UpdateChecker::updatesFolder (temporaryFolder);
    // A file inside a folder named like a download, within an updates folder that this user does
    // not own.
    auto theirs = root.getChildFile ("Aurolen-0123abcd").getChildFile ("kept.txt");
    ASSERT_TRUE (theirs.create());
    ASSERT_EQ (chown (root.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    chmod (root.getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (checkAndDownload(), State::Problem);
    // The refusal left the other user's file in place.
    EXPECT_TRUE (theirs.existsAsFile());

    // This user's folder: earlier downloads go, but a link named like one is not followed.
    ASSERT_TRUE (root.deleteRecursively());
    auto outside = temporaryFolder.getChildFile ("outside").getChildFile ("kept.txt");
    ASSERT_TRUE (outside.create());
    auto earlier = root.getChildFile ("Aurolen-4567cdef");
    ASSERT_TRUE (earlier.getChildFile ("old.deb").create());
    // A symbolic link named like a download folder, pointing to a folder outside; cleaning must
    // leave what it points to alone.
    ASSERT_TRUE (outside.getParentDirectory().createSymbolicLink (root.getChildFile ("Aurolen-89abcdef"), true));
    checker = makeChecker ("1.0.0");
    EXPECT_EQ (checkAndDownload(), State::ReadyToInstall);
    EXPECT_FALSE (earlier.exists());
    EXPECT_TRUE (outside.existsAsFile());
}

TEST (UpdateHash, StopsReadingWhenAsked)
{
    juce::TemporaryFile temp;
    juce::MemoryBlock bytes (1 << 20);
    juce::Random random (7);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);
    ASSERT_TRUE (temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()));

    // Without a stop callback the whole file is hashed, and the result matches JUCE's SHA256 of
    // the same bytes.
    EXPECT_EQ (UpdateChecker::sha256Of (temp.getFile()), juce::SHA256 (bytes).toHexString());
    int asked = 0;
    // The callback returns true on its third call. Reading stops there and the result is empty,
    // and the count shows that no call came after the stop.
    EXPECT_EQ (UpdateChecker::sha256Of (temp.getFile(), [&asked] { return ++asked >= 3; }), "");
    EXPECT_EQ (asked, 3) << "reading goes on after the stop";
}
