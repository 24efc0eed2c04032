/*
 * Gives a worker thread blocking HTTPS access that the message thread can abort. open builds a
 * WebInputStream under the lock, connects outside it, and turns the status into an error text. get
 * reads a capped reply into memory, and download streams a reply of known size into a file while
 * reporting progress. The cancelled flag is checked before, during and after each transfer, so a
 * cancel from another thread ends the call as "cancelled" rather than with another error.
 * closeStream frees the stream under the same lock cancel takes, so cancel never touches a freed
 * stream.
 */
#include "update/UpdateConnection.h"

namespace orvane::update
{
namespace
{
    const juce::String noAnswer = "no answer from the update server (are you online?)";
}

void UpdateChecker::Connection::cancel()
{
    // The flag is set before taking the lock, so an open that is building its stream under the
    // lock sees it at its own second check and cancels the new stream itself.
    cancelled = true;
    const juce::ScopedLock sl (lock);

    if (stream != nullptr)
        stream->cancel();
}

void UpdateChecker::Connection::closeStream()
{
    const juce::ScopedLock sl (lock);
    stream.reset();
}

bool UpdateChecker::Connection::open (const juce::String& url, const juce::String& extraHeaders, Got& got)
{
    if (cancelled)
    {
        got.error = "cancelled";
        return false;
    }

    juce::WebInputStream* opened = nullptr;
    {
        const juce::ScopedLock sl (lock);
        // No redirects are followed, so a 3xx reply keeps its own status and is refused below as
        // "the update server answered 302".
        stream = std::make_unique<juce::WebInputStream> (juce::URL (url), false);
        stream->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);

        if (extraHeaders.isNotEmpty())
            stream->withExtraHeaders (extraHeaders);

        // Catches a cancel that arrived after the first check but while stream was still null,
        // when cancel had nothing to act on.
        if (cancelled)
            stream->cancel();

        opened = stream.get();
    }

    // Only this thread replaces or deletes the stream, so it may connect outside the lock
    // while the message thread cancels it.
    if (opened->connect (nullptr))
    {
        got.status = opened->getStatusCode();

        // The stream also reports an error when a short reply was already cut off; with a 200
        // received, reading on counts the bytes that did arrive.
        if (cancelled)
            got.error = "cancelled";
        else if (opened->isError() && got.status != 200)
            got.error = noAnswer;
        else if (got.status != 200)
            got.error = "the update server answered " + juce::String (got.status);
    }
    else
    {
        got.status = 0;
        got.error = cancelled ? "cancelled" : noAnswer;
    }

    // On any error the stream is already gone, so callers read from stream only after a true
    // return.
    if (got.error.isEmpty())
        return true;

    closeStream();
    return false;
}

UpdateChecker::Connection::Got UpdateChecker::Connection::get (const juce::String& url, size_t limit)
{
    Got got;

    if (! open (url, "Cache-Control: no-cache\r\n", got))
        return got;

    juce::HeapBlock<char> piece (16384);

    while (! cancelled)
    {
        auto count = stream->read (piece.get(), 16384);

        if (count <= 0)
            break;

        // The limit is checked before appending, so body never grows past limit: with limit 65536
        // and four full 16384-byte pieces read, any further bytes give an error.
        if (got.body.getSize() + (size_t) count > limit)
        {
            got.error = "the reply was too large";
            break;
        }

        got.body.append (piece.get(), (size_t) count);
    }

    closeStream();

    // Cancellation replaces any other error, including a reply that was too large.
    if (cancelled)
        got.error = "cancelled";

    return got;
}

UpdateChecker::Connection::Got UpdateChecker::Connection::download (const juce::String& url, const juce::File& file,
                                                                     juce::int64 expectedSize,
                                                                     const std::function<bool (juce::int64)>& reportProgress)
{
    Got got;

    if (! open (url, {}, got))
        return got;

    // FileOutputStream appends to an existing file, so a leftover file from an earlier run is
    // removed first.
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);

    if (out.failedToOpen())
    {
        closeStream();
        got.error = "could not write to " + file.getParentDirectory().getFullPathName();
        return got;
    }

    juce::HeapBlock<char> piece (65536);
    juce::int64 total = 0;

    while (! cancelled)
    {
        auto count = stream->read (piece.get(), 65536);

        if (count <= 0)
            break;

        total += count;

        // The check comes before the write, so the file never holds more than expectedSize bytes.
        if (total > expectedSize)
        {
            got.error = "the download is larger than the update list says";
            break;
        }

        if (! out.write (piece.get(), (size_t) count))
        {
            got.error = "could not write the download (is the disk full?)";
            break;
        }

        // A false from reportProgress is treated as a cancel, so the result reads "cancelled".
        if (! reportProgress (total))
            cancelled = true;
    }

    out.flush();
    closeStream();

    // Example: expectedSize 1000 and the reply ends after 900 bytes with no other error, giving
    // "the download stopped part way (900 of 1000 bytes)".
    if (cancelled)
        got.error = "cancelled";
    else if (got.error.isEmpty() && total != expectedSize)
        got.error = "the download stopped part way (" + juce::String (total) + " of "
                    + juce::String (expectedSize) + " bytes)";

    return got;
}
} // namespace orvane::update
