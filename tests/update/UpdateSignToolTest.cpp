/*
 * Runs the built signing tool as a child process and checks what it produces. keygen writes a
 * private key file with mode 0600, refuses to overwrite an existing one unless --force is given,
 * and prints the public key as hex. sign turns a test payload into a list that openManifest
 * accepts with that public key. The same list is refused once a single byte of the payload or the
 * signature is changed.
 */
#include "TestSigner.h"
#include "support/UniqueTempFolder.h"
#include "update/UpdateList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvane::update;

namespace
{
struct Run
{
    int exitCode = -1;
    juce::String output;
};

// Output is read to the end before waiting; a failed start or a run longer than 30 seconds returns
// the default Run, whose exitCode of -1 fails the checks.
Run updateSign (const juce::StringArray& arguments)
{
    juce::StringArray command { AUROLEN_UPDATE_SIGN };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (30000))
        return {};
    return { (int) process.getExitCode(), output };
}

int modeOf (const juce::File& file)
{
    struct stat info {};
    // Keeps only the permission bits, so a private key file compares equal to 0600; gives -1 if
    // stat fails.
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}
} // namespace

TEST (UpdateSignTool, MakesAPrivateKeyOnceAndSignsListsTheCheckerOpens)
{
    const auto folder = makeUniqueTempFolder ("aurolen-sign");
    ASSERT_TRUE (folder.createDirectory());
    const auto key = folder.getChildFile ("secret.key");

    const auto made = updateSign ({ "keygen", key.getFullPathName() });
    ASSERT_EQ (made.exitCode, 0);
    EXPECT_EQ (modeOf (key), 0600);
    const auto firstKey = key.loadFileAsString();

    // An existing key is kept, whatever its mode, unless replacing is asked for.
    ASSERT_EQ (chmod (key.getFullPathName().toRawUTF8(), 0644), 0);
    // Refused even though the mode was loosened to 0644, and the contents stay the same.
    EXPECT_NE (updateSign ({ "keygen", key.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (key.loadFileAsString(), firstKey);
    const auto remade = updateSign ({ "keygen", "--force", key.getFullPathName() });
    ASSERT_EQ (remade.exitCode, 0);
    EXPECT_NE (key.loadFileAsString(), firstKey);
    EXPECT_EQ (modeOf (key), 0600);

    PublicKey publicKey {};
    juce::MemoryBlock keyBytes;
    // The replacement key's public half is the hex text on stdout; it must decode to exactly the
    // size of PublicKey.
    keyBytes.loadFromHexString (remade.output.trim());
    ASSERT_EQ (keyBytes.getSize(), publicKey.size());
    std::memcpy (publicKey.data(), keyBytes.getData(), publicKey.size());

    const auto payload = folder.getChildFile ("payload.json");
    ASSERT_TRUE (payload.replaceWithText (orvane::update::testing::ManifestPayload::text (orvane::update::testing::ManifestPayload::make())));
    const auto signedList = updateSign ({ "sign", key.getFullPathName(), payload.getFullPathName() });
    ASSERT_EQ (signedList.exitCode, 0);
    const auto opened = openManifest (signedList.output, publicKey);
    EXPECT_TRUE (opened.accepted()) << opened.message;

    // One byte changed anywhere in the signed part or the signature and the list is refused.
    const auto payloadAt = signedList.output.indexOf ("\"payload\": \"") + 14;
    // The search texts are 12 and 14 characters long, so each offset lands two characters into the
    // quoted value.
    const auto signatureAt = signedList.output.indexOf ("\"signature\": \"") + 16;
    for (auto at : { payloadAt, signatureAt })
    {
        auto changed = signedList.output;
        // Picking the other letter makes sure the byte really changes, whatever was there.
        const auto swapped = changed[at] == 'A' ? juce::String ("B") : juce::String ("A");
        changed = changed.replaceSection (at, 1, swapped);
        EXPECT_FALSE (openManifest (changed, publicKey).accepted()) << "changed at " << at;
    }
    folder.deleteRecursively();
}
