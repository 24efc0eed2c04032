/*
 * Runs a Python HTTPS server in a child process for the update tests and steers it through files
 * in a private temporary folder. routes.json is rewritten whenever a route changes, the server
 * writes its port to a file named port once it listens, and requests are read back from
 * requests.log. Trusted servers share one certificate made and trusted once per process; an
 * untrusted server makes its own certificate that is never trusted. pumpUntil and pumpFor run the
 * message loop so that asynchronous work can finish while a test waits.
 */
#include "UpdateTestServer.h"
#include "support/UniqueTempFolder.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of the message loop (Linux); modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace orvane::update::testing
{
struct UpdateTestServerAccess
{
    // Lets this file's helpers reach the private makeCertificate as a friend of UpdateTestServer.
    static bool makeCertificate (const juce::File& folder) { return UpdateTestServer::makeCertificate (folder); }
};

namespace
{
    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess child;
        // Succeeds only if the command starts, ends within 60 seconds and exits with code 0; its
        // output is not captured.
        return child.start (command, 0) && child.waitForProcessToFinish (60000) && child.getExitCode() == 0;
    }

    // One certificate per test process, trusted once for the whole process.
    struct TrustedCertificate
    {
        juce::File folder = makeUniqueTempFolder ("aurolen-test-ca");
        std::unique_ptr<TestTrust> trust;
        juce::String problem;

        TrustedCertificate()
        {
            folder.createDirectory();

            // A certificate or trust failure is kept as text in problem rather than thrown, so
            // each server built on it can report it.
            if (! UpdateTestServerAccess::makeCertificate (folder))
                problem = "openssl could not make the test certificate";
            else if (trust = std::make_unique<TestTrust> (folder.getChildFile ("cert.pem")); trust->problem().isNotEmpty())
                problem = "the test certificate could not be trusted: " + trust->problem();
        }

        ~TrustedCertificate()
        {
            // The trust is released before the folder that holds cert.pem is deleted.
            trust.reset();
            folder.deleteRecursively();
        }
    };

    TrustedCertificate& trustedCertificate()
    {
        // Built on the first call and destroyed at process exit, so openssl runs and trust is set
        // up at most once however many trusted servers the tests make.
        static TrustedCertificate certificate;
        return certificate;
    }

    juce::File serverScript()
    {
        return juce::File (AUROLEN_SOURCE_DIR).getChildFile ("tests/update/update_server.py");
    }
} // namespace

UpdateTestServer::UpdateTestServer (bool trusted)
{
    folder = makeUniqueTempFolder ("aurolen-update-server");
    folder.createDirectory();
    // An empty route table is on disk before the server starts, so routes.json exists from its
    // first request.
    writeRoutes();

    auto certificateFolder = folder;

    if (trusted)
    {
        why = trustedCertificate().problem;
        // Trusted servers present the shared certificate; its problem text is copied so this
        // server reports the same failure.
        certificateFolder = trustedCertificate().folder;
    }
    else if (! makeCertificate (folder))
    {
        why = "openssl could not make the test certificate";
    }

    certificate = certificateFolder.getChildFile ("cert.pem");
    key = certificateFolder.getChildFile ("key.pem");

    // The server is started only when a certificate is ready.
    if (why.isEmpty() && ! start())
        why = "the test server did not start";
}

UpdateTestServer::~UpdateTestServer()
{
    // Killed and waited for, up to five seconds, before the folder it serves from is deleted.
    if (process.isRunning())
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }

    folder.deleteRecursively();
}

bool UpdateTestServer::makeCertificate (const juce::File& folder)
{
    return run ({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", folder.getChildFile ("key.pem").getFullPathName(),
                  "-out", folder.getChildFile ("cert.pem").getFullPathName(),
                  "-days", "2", "-subj", "/CN=127.0.0.1",
                  "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost" });
}

bool UpdateTestServer::start()
{
    if (! process.start (juce::StringArray { "python3", serverScript().getFullPathName(), folder.getFullPathName(),
                                             certificate.getFullPathName(), key.getFullPathName() },
                         0))
        return false;

    auto portFile = folder.getChildFile ("port");

    // Polls every 20 ms for up to 20 seconds and stops early if the server exits; a port that
    // reads as 0 or less counts as a failed start.
    for (int waited = 0; waited < 20000 && process.isRunning(); waited += 20)
    {
        if (portFile.existsAsFile())
        {
            listeningPort = portFile.loadFileAsString().getIntValue();
            return listeningPort > 0;
        }

        juce::Thread::sleep (20);
    }

    return false;
}

juce::String UpdateTestServer::url (const juce::String& path) const
{
    return "https://127.0.0.1:" + portText() + path;
}

void UpdateTestServer::addFile (const juce::String& name, const juce::MemoryBlock& content)
{
    // Files live in the server's folder, where routes name them.
    folder.getChildFile (name).replaceWithData (content.getData(), content.getSize());
}

void UpdateTestServer::addFile (const juce::String& name, const juce::String& content)
{
    // Written without a byte order mark and with line endings left as they are.
    folder.getChildFile (name).replaceWithText (content, false, false, nullptr);
}

void UpdateTestServer::setRoute (const juce::String& path, const juce::var& route)
{
    // A second route for the same path replaces the first; the whole table is rewritten each time.
    routes->setProperty (path, route);
    writeRoutes();
}

void UpdateTestServer::serve (const juce::String& path, const juce::String& fileName, int status)
{
    auto route = std::make_unique<juce::DynamicObject>();
    route->setProperty ("file", fileName);
    route->setProperty ("status", status);
    // The var takes shared ownership of the released object.
    setRoute (path, juce::var (route.release()));
}

void UpdateTestServer::writeRoutes()
{
    // Replaced in one step, so the server never reads half a file.
    auto temporary = folder.getChildFile ("routes.json.tmp");
    temporary.replaceWithText (juce::JSON::toString (juce::var (routes.get())), false, false, nullptr);
    temporary.moveFileTo (folder.getChildFile ("routes.json"));
}

juce::StringArray UpdateTestServer::requests() const
{
    juce::StringArray lines;
    // One line per request; a missing log loads as empty text and gives an empty list.
    lines.addLines (folder.getChildFile ("requests.log").loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // The condition is tested before the clock, so one that already holds returns true without
        // pumping.
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // Handles one pending message at a time and sleeps 5 ms when none is waiting, rather than
        // spin.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
    }

    return true;
}

void pumpFor (int milliseconds)
{
    // The condition never holds, so the loop runs for the whole time and its false result is
    // ignored.
    pumpUntil ([] { return false; }, milliseconds);
}
} // namespace orvane::update::testing
