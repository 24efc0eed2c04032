/*
 * Writes the render's stereo WAV into a hidden temporary file beside the target and moves it onto
 * the target only in commit. The constructor opens that file and a WAV writer, and the writer is
 * always destroyed before the move so the file on disk is complete. The temporary path is also
 * copied into a fixed buffer that the signal handler reads, so an interrupted render deletes the
 * file; commit and the destructor clear that buffer. check and isSameFile decide, before anything
 * is written, whether the target may be used at all.
 */
#include "tools/aurolen-render/RenderOutputFile.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Read by the signal handler, so a plain buffer rather than a juce::String.
char pendingTemporary[4096] {};

// Uses only unlink, signal and raise on a plain char buffer; restoring the default action and
// raising again ends the process with that signal's usual exit status.
extern "C" void removePendingAndExit (int signalNumber)
{
    if (pendingTemporary[0] != 0)
        unlink (pendingTemporary);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

juce::String quoted (const juce::File& f, const juce::String& typed)
{
    return "\"" + (typed.isNotEmpty() ? typed : f.getFullPathName()) + "\"";
}
} // namespace

RenderOutputFile::RenderOutputFile (const juce::File& target, double sampleRate, int bitsPerSample)
    : temporary (target, juce::TemporaryFile::useHiddenFile)
{
    // Recorded before the stream is opened, so a signal from here on removes whatever has been
    // created.
    remember (temporary.getFile());
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
    {
        openProblem = stream->getStatus().getErrorMessage() + ".";
        return;
    }
    juce::WavAudioFormat wav;
    // The stream passes to the writer only when a writer comes back (see the release below); on
    // failure the unique_ptr still owns the stream and deletes it when the constructor returns.
    audioWriter.reset (wav.createWriterFor (stream.get(), sampleRate, 2, bitsPerSample, {}, 0));
    if (audioWriter == nullptr)
        openProblem = "a " + juce::String (bitsPerSample) + "-bit WAV at " + juce::String (sampleRate) + " Hz cannot be made.";
    else
        stream.release(); // now owned by the writer
}

RenderOutputFile::~RenderOutputFile()
{
    // The writer and its stream close first. The buffer is then cleared, and the TemporaryFile
    // member, destroyed after this body, removes any file that was never moved.
    audioWriter.reset();
    remember ({});
}

juce::String RenderOutputFile::commit()
{
    // This must come before the move, or the moved file would still be open and lack its final
    // header.
    audioWriter.reset(); // writes the final header
    // On failure the buffer still holds the temporary path, so a signal still removes the file
    // until the destructor clears it.
    if (! temporary.overwriteTargetFileWithTemporary())
        return "the finished file could not be moved into place.";
    remember ({});
    return {};
}

// A path that does not fit, terminator included, is not stored at all rather than truncated: a
// 4096-byte path fails because the terminator needs one more byte. A signal then leaves that file
// in place.
void RenderOutputFile::remember (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.getNumBytesAsUTF8() >= sizeof (pendingTemporary))
        pendingTemporary[0] = 0;
    else
        std::strcpy (pendingTemporary, path.toRawUTF8());
}

void RenderOutputFile::removeTemporaryOnSignal()
{
    for (int s : { SIGINT, SIGTERM, SIGHUP })
    {
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        struct sigaction current {};
        if (sigaction (s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        std::signal (s, removePendingAndExit);
    }
}

// Three tests: resolved symlink paths compared as text, then realpath's canonical paths, then
// device and inode, which also catches hard links. When a file does not exist, realpath and stat
// fail, so only the first test can match it.
bool RenderOutputFile::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a.getLinkedTarget().getFullPathName() == b.getLinkedTarget().getFullPathName())
        return true;
    char ra[PATH_MAX], rb[PATH_MAX];
    if (realpath (a.getFullPathName().toRawUTF8(), ra) != nullptr
        && realpath (b.getFullPathName().toRawUTF8(), rb) != nullptr && std::strcmp (ra, rb) == 0)
        return true;
    struct stat sa, sb;
    return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

juce::String RenderOutputFile::check (const juce::File& input, const juce::File& target, const juce::String& typed)
{
    const auto folder = target.getParentDirectory();
    char realFolder[PATH_MAX];
    // realpath resolves the folder, so a target reached through a symlinked folder or ".." is
    // compared below at its real location.
    if (! folder.isDirectory() || realpath (folder.getFullPathName().toRawUTF8(), realFolder) == nullptr)
        return "The folder \"" + folder.getFullPathName() + "\" for " + quoted (target, typed) + " does not exist.";
    // The real folder plus the typed file name; the target itself need not exist yet.
    const auto canonicalTarget = juce::File (juce::CharPointer_UTF8 (realFolder)).getChildFile (target.getFileName());

    // Both forms are tested, because a target that does not exist yet can only match through its
    // folder's canonical path.
    if (isSameFile (input, target) || isSameFile (input, canonicalTarget))
        return "Refusing to overwrite the input file " + quoted (target, typed) + "; choose another output name.";
    if (target.isDirectory())
        return quoted (target, typed) + " is a folder; give the output a file name ending in .wav.";
    if (! target.hasFileExtension ("wav;wave"))
        return "The output " + quoted (target, typed) + " must be a .wav file; aurolen-render writes WAV.";
    return {};
}
