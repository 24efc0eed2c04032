/*
 * Makes the test server's certificate trusted for this process, trying a private mount namespace
 * before the machine's certificate store. The namespace route copies the certificate into a
 * private folder, indexes it with openssl rehash and bind-mounts that folder over /etc/ssl/certs.
 * The store route adds a uniquely named file to the local authorities folder and rebuilds the
 * bundle under a lock shared between processes. The destructor undoes the store route and deletes
 * the private folder.
 */
#include "TestTrust.h"
#include "support/UniqueTempFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace orvane::update::testing
{
namespace
{
    const juce::File systemCertificates ("/etc/ssl/certs");
    const juce::File localAuthorities ("/usr/local/share/ca-certificates");

    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        // Stream flags of 0 capture no output. A command that cannot start, runs past 60 seconds
        // or exits non-zero counts as failed.
        return process.start (command, 0) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
    }

    // update-ca-certificates rewrites one shared bundle; runs of it must not overlap.
    class StoreLock
    {
    public:
        StoreLock() : fd (open ("/tmp/aurolen-test-ca.lock", O_CREAT | O_RDWR, 0600)) { flock (fd, LOCK_EX); }
        ~StoreLock() { flock (fd, LOCK_UN); close (fd); }

    private:
        int fd;
    };

    // Certificates left by earlier test processes that died before removing theirs.
    void removeStaleCertificates()
    {
        for (auto& file : localAuthorities.findChildFiles (juce::File::findFiles, false, "aurolen-test-*.crt"))
        {
            // The owner's pid sits between the prefix and the next dash, so a file written by pid
            // 4242 yields 4242. A name that does not parse gives 0, and that file is kept.
            auto pid = file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("aurolen-test-", false, false)
                           .upToFirstOccurrenceOf ("-", false, false).getIntValue();

            // Signal 0 only probes. ESRCH means no such process, while EPERM means a live process
            // of another user, so only files of dead processes are deleted.
            if (pid > 0 && kill (pid, 0) != 0 && errno == ESRCH)
                file.deleteFile();
        }
    }
} // namespace

TestTrust::TestTrust (const juce::File& certificate)
{
    auto viaNamespace = trustInNamespace (certificate);

    // An empty reason means success, and the machine's store is left untouched.
    if (viaNamespace.isEmpty())
        return;

    auto viaStore = trustInSystemStore (certificate);

    // why is set only when both routes fail, and then it holds both reasons.
    if (viaStore.isNotEmpty())
        why = viaNamespace + "; " + viaStore;
}

TestTrust::~TestTrust()
{
    removeFromSystemStore();
    privateFolder.deleteRecursively();
}

juce::String TestTrust::trustInNamespace (const juce::File& certificate)
{
    if (juce::SystemStats::getEnvironmentVariable ("AUROLEN_TEST_TRUST", {}) == "system")
        return "namespace not wanted";

    if (unshare (CLONE_NEWNS) != 0)
        return "no private mount namespace (" + juce::String (strerror (errno)) + ")";

    // Private propagation first, so the bind mount below never reaches the host's namespace.
    if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "mounts cannot be made private";

    privateFolder = makeUniqueTempFolder ("aurolen-test-certs");

    if (privateFolder == juce::File() || ! certificate.copyFileTo (privateFolder.getChildFile ("ca-certificates.crt"))
        || ! run ({ "openssl", "rehash", privateFolder.getFullPathName() }))
        return "could not prepare the certificate folder";

    if (mount (privateFolder.getFullPathName().toRawUTF8(), systemCertificates.getFullPathName().toRawUTF8(),
               nullptr, MS_BIND, nullptr) != 0)
        return "could not mount the certificate folder (" + juce::String (strerror (errno)) + ")";

    return {};
}

juce::String TestTrust::trustInSystemStore (const juce::File& certificate)
{
    StoreLock lock;
    removeStaleCertificates();

    // The pid and a random hex suffix keep parallel processes apart and let
    // removeStaleCertificates find the owner. installed is set before the copy, so a failed copy
    // is still cleaned up.
    installed = localAuthorities.getChildFile ("aurolen-test-" + juce::String (getpid()) + "-"
                                               + juce::String::toHexString (juce::Random().nextInt64()) + ".crt");

    if (! localAuthorities.createDirectory() || ! certificate.copyFileTo (installed))
        return "could not add the certificate to " + localAuthorities.getFullPathName();

    if (! run ({ "update-ca-certificates" }))
        return "update-ca-certificates failed";

    return {};
}

void TestTrust::removeFromSystemStore()
{
    // Nothing to undo when the namespace route was used.
    if (installed == juce::File())
        return;

    StoreLock lock;
    installed.deleteFile();
    // --fresh rebuilds the bundle from scratch, so the removed certificate leaves the bundle as
    // well.
    run ({ "update-ca-certificates", "--fresh" });
}
} // namespace orvane::update::testing
