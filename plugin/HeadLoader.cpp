/*
 * Turns head changes into requests run on one background thread: each public call stores a single
 * pending request, replacing any not yet taken, and wakes the thread, which reads, hashes,
 * converts through HeadCache, prepares at the host rate and offers the result to the engine. The
 * pending request, busy flag, shown view and held head sit behind one critical section; preparing
 * and the built-in bank have their own mutex and once flag. Notices carry a serial so each is
 * taken once.
 */
#include "plugin/HeadLoader.h"

#include "dsp/SofaReader.h"

#include <filesystem>

namespace
{
juce::String quotedName (const juce::File& file) { return "\"" + file.getFileName() + "\""; }
} // namespace

HeadLoader::HeadLoader (GyrelleEngine& e, const void* blob, size_t size, HeadCache::Converter converter)
    : juce::Thread ("Aurolen head loader"), engine (e), builtInBlob (blob), builtInSize (size),
      convert (std::move (converter))
{
}

HeadLoader::~HeadLoader()
{
    // Asks the thread to stop and waits up to 30 s for a running request to end.
    stopThread (30000);
}

void HeadLoader::useConverter (HeadCache::Converter converter)
{
    // Waits up to 60 s for a running request; playFile copies the converter under the same lock,
    // so the swap never races its read.
    waitUntilIdle (60000);
    const juce::ScopedLock sl (lock);
    convert = std::move (converter);
}

//==============================================================================
void HeadLoader::loadFile (const juce::File& file, Equalisation equalisation)
{
    post ({ Kind::file, { file.getFullPathName(), {}, equalisation } });
}

void HeadLoader::useBuiltIn()
{
    post ({ Kind::builtIn, { {}, {}, choice().equalisation } });
}

void HeadLoader::setEqualisation (Equalisation equalisation)
{
    auto wanted = choice();
    if (wanted.equalisation == equalisation)
        return;
    wanted.equalisation = equalisation;
    if (wanted.isBuiltIn())
    {
        // Nothing to convert: the choice applies to the next file.
        const juce::ScopedLock sl (lock);
        shown.choice.equalisation = equalisation;
        return;
    }
    // Requests of kind file never compare hashes, so the empty hash here is not checked.
    post ({ Kind::file, { wanted.path, {}, equalisation } });
}

void HeadLoader::restore (const Choice& saved)
{
    {
        const juce::ScopedLock sl (lock);
        // The post is skipped only when no request waits or runs and what plays already matches
        // the saved choice, hash included.
        const bool idle = ! pending.has_value() && ! busy;
        const bool sameFileHead = ! saved.isBuiltIn() && ! shown.builtInPlaying && shown.choice == saved;
        const bool sameBuiltIn = saved.isBuiltIn() && shown.builtInPlaying;
        // Stored before any load, so saving while the restore is still pending keeps it.
        shown.choice = saved;
        if (idle && (sameFileHead || sameBuiltIn))
            return;
    }
    post ({ Kind::restore, saved });
}

juce::String HeadLoader::loadFileNow (const juce::File& file, Equalisation equalisation)
{
    // The serial shows whether this call raised a notice, even one whose text repeats the last.
    const auto serial = view().noticeSerial;
    perform ({ Kind::file, { file.getFullPathName(), {}, equalisation } });
    const auto after = view();
    return after.noticeSerial != serial ? after.notice : juce::String();
}

void HeadLoader::setRate (double sampleRate)
{
    rate.store (sampleRate);
    // Counted after the store, so offer, which compares counts around its work, prepares again at
    // the new rate.
    ++rateChanges;
}

HeadLoader::View HeadLoader::view() const
{
    const juce::ScopedLock sl (lock);
    return shown;
}

HeadLoader::Choice HeadLoader::choice() const
{
    const juce::ScopedLock sl (lock);
    return shown.choice;
}

juce::String HeadLoader::takeNotice()
{
    const juce::ScopedLock sl (lock);
    if (noticeTaken == shown.noticeSerial)
        return {};
    noticeTaken = shown.noticeSerial;
    return shown.notice;
}

bool HeadLoader::waitUntilIdle (int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);
            if (! pending.has_value() && ! busy)
                return true;
        }
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
}

bool HeadLoader::readFile (const juce::File& file, juce::MemoryBlock& bytes, juce::String& error)
{
    // Only a plain file: a device or a pipe named in a project could be read without end.
    std::error_code ignored;
    const auto path = std::filesystem::path (file.getFullPathName().toStdString());
    bytes.reset();
    // The error codes are not inspected; a query that fails counts as false.
    if (! std::filesystem::exists (path, ignored) || std::filesystem::is_directory (path, ignored))
        error = "The file " + quotedName (file) + " cannot be found.";
    else if (! std::filesystem::is_regular_file (path, ignored))
        error = "The file " + quotedName (file) + " cannot be read.";
    else if (std::filesystem::file_size (path, ignored) > bnrl::SofaReader::largestFile)
        error = "The file " + quotedName (file) + " is larger than 200 MB, too large to be a head.";
    else
    {
        juce::FileInputStream in (file);
        // Asking for one byte past the limit catches a file that grew after the size check without
        // reading it whole.
        const auto read = in.openedOk() ? in.readIntoMemoryBlock (bytes, (ssize_t) bnrl::SofaReader::largestFile + 1) : 0;
        if (read > bnrl::SofaReader::largestFile)
            error = "The file " + quotedName (file) + " is larger than 200 MB, too large to be a head.";
        else if (! in.openedOk() || in.getStatus().failed())
            error = "The file " + quotedName (file) + " cannot be read.";
        else
            return true;
    }
    bytes.reset();
    return false;
}

//==============================================================================
void HeadLoader::post (Request request)
{
    {
        const juce::ScopedLock sl (lock);
        pending = std::move (request);
        shown.loading = true;
    }
    if (! isThreadRunning())
        startThread();
    notify();
}

void HeadLoader::run()
{
    while (! threadShouldExit())
    {
        std::optional<Request> next;
        {
            const juce::ScopedLock sl (lock);
            // Taking the request and setting busy in one locked step leaves no moment where
            // waitUntilIdle or restore sees neither pending nor running work.
            next.swap (pending);
            busy = next.has_value();
            shown.loading = busy;
        }
        if (next.has_value())
        {
            perform (*next);
            // Goes straight back so a request posted meanwhile runs without the 500 ms wait.
            continue;
        }
        // The heads the audio thread has finished with are freed here.
        engine.releaseRetiredHeads();
        wait (500);
    }
}

void HeadLoader::perform (const Request& request)
{
    if (request.kind == Kind::builtIn || (request.kind == Kind::restore && request.choice.isBuiltIn()))
    {
        playBuiltIn();
        // restore() already stored its choice, so only a builtIn request records one here.
        if (request.kind == Kind::builtIn)
        {
            const juce::ScopedLock sl (lock);
            shown.choice = request.choice;
        }
        return;
    }

    Choice played;
    const auto error = playFile (request.choice, request.kind == Kind::restore, played);
    // A restore leaves shown.choice as restore() set it, whether its file plays or fails.
    if (request.kind == Kind::file)
    {
        if (error.isNotEmpty())
            tell (error); // the head playing now stays
        else
        {
            const juce::ScopedLock sl (lock);
            shown.choice = played;
        }
    }
    else if (error.isNotEmpty())
    {
        playBuiltIn();
        tell (error + " The built-in head plays instead.");
    }
}

juce::String HeadLoader::playFile (const Choice& wanted, bool mustMatchHash, Choice& played)
{
    const juce::File file (wanted.path);
    juce::MemoryBlock bytes;
    juce::String error;
    if (! readFile (file, bytes, error))
        return error;

    const auto hash = HeadCache::contentHash (bytes.getData(), bytes.getSize());
    // Only a restore compares hashes, so a project never plays a file whose bytes differ from the
    // saved ones.
    if (mustMatchHash && hash != wanted.hash)
        return "The file " + quotedName (file) + " has changed since it was chosen as the head.";

    HeadCache::Converter converter;
    {
        const juce::ScopedLock sl (lock);
        converter = convert;
    }
    auto outcome = HeadCache::get (bytes.getData(), bytes.getSize(), hash, wanted.equalisation, converter,
                                   builtInBlob, builtInSize);
    if (outcome.head == nullptr)
        return outcome.error;

    auto name = outcome.head->name.isNotEmpty() ? outcome.head->name : file.getFileNameWithoutExtension();
    // bank refers into the head moved into offer, whose parameter keeps it alive until it is
    // stored in playing.
    const auto& bank = outcome.head->bank;
    if (! offer (bank, std::move (outcome.head)))
        return "The file " + quotedName (file) + " did not give a head that can be played.";
    played = { wanted.path, hash, wanted.equalisation };
    const juce::ScopedLock sl (lock);
    shown.headName = name;
    shown.builtInPlaying = false;
    return {};
}

void HeadLoader::playBuiltIn()
{
    // The result is not checked; when preparing succeeds, the null head drops the hold on any
    // cached conversion.
    offer (builtInBank(), nullptr);
    const juce::ScopedLock sl (lock);
    shown.headName = builtInName;
    shown.builtInPlaying = true;
}

bool HeadLoader::offer (const bnrl::HrirBank& bank, std::shared_ptr<const HeadCache::Head> head)
{
    // A host that changed the rate meanwhile gets the head prepared again at the new rate.
    for (int before = rateChanges.load();; before = rateChanges.load())
    {
        // Each pass prepares at the rate read now; a setRate during the pass changes the count,
        // and the head is prepared and offered again.
        auto built = prepared (bank, rate.load());
        if (built == nullptr)
            return false;
        engine.offerHead (std::move (built));
        if (rateChanges.load() == before)
            break;
    }
    const juce::ScopedLock sl (lock);
    playing = std::move (head);
    return true;
}

std::unique_ptr<bnrl::EngineHead> HeadLoader::prepared (const bnrl::HrirBank& bank, double sampleRate)
{
    // Fetched before locking preparing, as the first call parses the built-in bank.
    const auto& reference = builtInBank();
    const std::lock_guard<std::mutex> guard (preparing);
    if (bank.dirs.empty())
        return nullptr;
    auto head = std::make_unique<bnrl::EngineHead> (bank, sampleRate);

    // The reported latency never changes: a head must put its front pair where the built-in one does.
    if (head->set() != nullptr && &bank != &reference)
    {
        builtIn.prepare (sampleRate);
        // An onset other than the built-in head's at this rate refuses the head; the built-in bank
        // itself, recognised by address, and heads without a set skip the check.
        if (builtIn.current != nullptr && builtIn.current->onset != head->set()->onset)
            return nullptr;
    }
    return head;
}

const bnrl::HrirBank& HeadLoader::builtInBank()
{
    std::call_once (builtInParsed, [this] { builtIn.load (builtInBlob, builtInSize); });
    return builtIn;
}

void HeadLoader::tell (const juce::String& notice)
{
    const juce::ScopedLock sl (lock);
    shown.notice = notice;
    // The serial rises even for a repeated text, so takeNotice and loadFileNow see it as new.
    ++shown.noticeSerial;
}
