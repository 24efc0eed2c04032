/*
 * Reads a SOFA file in a forked child process, so a crash or hang while loading ends only the
 * child. The child loads the bytes and flattens the counts, attributes and arrays into one
 * message. It writes the message to a pipe behind a magic number and a 64-bit length. The parent
 * reads that frame against a deadline, kills the child if needed, reaps it, and unpacks the
 * message with a bounds-checked Reader in the same field order. On failure the output is emptied
 * and the error is one sentence.
 */
#include "SofaRaw.h"

#include <mysofa.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bnrl
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t magic = 0x41464f53;          // "SOFA"
constexpr uint64_t largestMessage = 1ull << 30; // bytes of arrays and text from the child

const char* const damaged = "The SOFA file is damaged or incomplete.";

std::string attribute (const MYSOFA_ATTRIBUTE* list, const char* name)
{
    // Walks the attribute list; a missing attribute and one with no value both give an empty
    // string.
    for (auto* a = list; a != nullptr; a = a->next)
        if (a->name != nullptr && std::strcmp (a->name, name) == 0)
            return a->value != nullptr ? a->value : "";
    return {};
}

// ---- In the child

class Message
{
public:
    // Fields are native-endian and unpadded, which works because the parent that reads them runs
    // the same program.
    std::vector<char> bytes;

    void put (const void* p, size_t n)
    {
        const auto* c = static_cast<const char*> (p);
        bytes.insert (bytes.end(), c, c + n);
    }
    void number (uint32_t v) { put (&v, sizeof (v)); }
    void text (const std::string& s)
    {
        number ((uint32_t) s.size());
        put (s.data(), s.size());
    }
    void floats (const MYSOFA_ARRAY& a)
    {
        // A null values pointer is sent as an empty array.
        const uint64_t n = a.values != nullptr ? a.elements : 0;
        put (&n, sizeof (n));
        put (a.values, n * sizeof (float));
    }
};

bool writeAll (int fd, const void* p, size_t n)
{
    const auto* c = static_cast<const char*> (p);
    while (n > 0)
    {
        // Loops because a pipe write can be partial or interrupted by a signal.
        const auto written = ::write (fd, c, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        c += written;
        n -= (size_t) written;
    }
    return true;
}

// libmysofa's reader of bytes in memory (mysofa_load_data) reads past the end of the buffer
// when a damaged file points beyond its own end; its file reader just comes back short there.
// So the bytes go through an anonymous temporary file, opened again by its descriptor. Where no
// temporary file can be made, the memory reader still serves: its faults end this process only.
const MYSOFA_HRTF* loadedSofa (const void* data, size_t size)
{
    int err = 0;
    const MYSOFA_HRTF* h = nullptr;
    FILE* file = std::tmpfile();
    if (file != nullptr && std::fwrite (data, 1, size, file) == size && std::fflush (file) == 0)
    {
        std::rewind (file);
        h = mysofa_load (("/dev/fd/" + std::to_string (fileno (file))).c_str(), &err);
    }
    else
    {
        h = mysofa_load_data (static_cast<const char*> (data), size, &err);
    }
    // Any error code discards the result.
    return err == MYSOFA_OK ? h : nullptr;
}

bool sendLoaded (const void* data, size_t size, int fd)
{
    const auto* h = loadedSofa (data, size);
    if (h == nullptr)
        return false;

    Message m;
    // This field order must match parsed exactly, since the message carries no names.
    for (auto v : { h->M, h->R, h->N, h->C })
        m.number (v);
    for (const auto* name : { "SOFAConventions", "DataType", "Title", "DatabaseName", "ListenerShortName" })
        m.text (attribute (h->attributes, name));
    m.text (attribute (h->SourcePosition.attributes, "Type"));
    m.text (attribute (h->ReceiverPosition.attributes, "Type"));
    for (const auto* a : { &h->DataIR, &h->SourcePosition, &h->DataSamplingRate, &h->DataDelay, &h->ReceiverPosition })
        m.floats (*a);

    const uint64_t length = m.bytes.size();
    // The frame is the magic number, then the message length as 64 bits, then the message.
    return writeAll (fd, &magic, sizeof (magic)) && writeAll (fd, &length, sizeof (length))
           && writeAll (fd, m.bytes.data(), m.bytes.size());
}

// Never returns. The exit status is 0 only when the whole frame was written.
[[noreturn]] void runChild (const void* data, size_t size, int fd, unsigned seconds)
{
    // A fault here ends this process alone, whatever crash handler the host installed.
    for (int s : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE, SIGALRM })
        std::signal (s, SIG_DFL);
    alarm (seconds); // in case the parent is gone and cannot end a hang
    bool sent = false;
    try
    {
        sent = sendLoaded (data, size, fd);
    }
    catch (...)
    {
    }
    _exit (sent ? 0 : 1); // no atexit handlers or static destructors of the host
}

// ---- In the parent

// Reads exactly n bytes before the deadline.
bool readAll (int fd, char* out, uint64_t n, Clock::time_point deadline, bool& timedOut)
{
    while (n > 0)
    {
        // Time left is recomputed on each pass, and each poll waits at most a second, so the
        // deadline holds across interruptions.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
        {
            timedOut = true;
            return false;
        }
        pollfd p { fd, POLLIN, 0 };
        const auto ready = ::poll (&p, 1, (int) std::min<long long> (left, 1000));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        // Reads at most 1 MiB per call.
        const auto got = ::read (fd, out, (size_t) std::min<uint64_t> (n, 1u << 20));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false; // the child ended early: it crashed or refused the file
        out += got;
        n -= (uint64_t) got;
    }
    return true;
}

class Reader
{
public:
    // A cursor over the message. The first out-of-range read clears ok, and every later read then
    // returns 0 or an empty value.
    Reader (const std::vector<char>& b) : p (b.data()), left (b.size()) {}
    bool ok = true;

    uint32_t number()
    {
        uint32_t v = 0;
        get (&v, sizeof (v));
        return v;
    }
    std::string text()
    {
        const auto n = number();
        if (! ok || n > left)
            return fail<std::string>();
        std::string s (p, n);
        skip (n);
        return s;
    }
    std::vector<float> floats()
    {
        uint64_t n = 0;
        get (&n, sizeof (n));
        // Checked as an element count against left / sizeof(float), so the byte count is never
        // multiplied out before the check.
        if (! ok || n > left / sizeof (float))
            return fail<std::vector<float>>();
        std::vector<float> v ((size_t) n);
        get (v.data(), (size_t) n * sizeof (float));
        return v;
    }
    // The message must be used up exactly; leftover bytes count as damage.
    bool atEnd() const { return ok && left == 0; }

private:
    const char* p;
    size_t left;

    template <typename T>
    T fail()
    {
        ok = false;
        return {};
    }
    void get (void* out, size_t n)
    {
        if (! ok || n > left)
        {
            ok = false;
            return;
        }
        if (n == 0)
            return; // an empty array's data() may be null, which memcpy must not see
        std::memcpy (out, p, n);
        skip (n);
    }
    void skip (size_t n)
    {
        p += n;
        left -= n;
    }
};

bool parsed (const std::vector<char>& message, SofaRaw& out)
{
    Reader in (message);
    for (auto* v : { &out.M, &out.R, &out.N, &out.C })
        *v = in.number();
    // Same order as sendLoaded.
    for (auto* s : { &out.convention, &out.dataType, &out.title, &out.database, &out.listener, &out.sourceType,
                     &out.receiverType })
        *s = in.text();
    for (auto* a : { &out.ir, &out.sources, &out.rates, &out.delays, &out.receivers })
        *a = in.floats();
    return in.atEnd();
}

int openPipe (int fds[2])
{
#ifdef __linux__
    // Close-on-exec, so a process the host starts later does not inherit the pipe and hold its
    // write end open.
    return ::pipe2 (fds, O_CLOEXEC);
#else
    if (::pipe (fds) != 0)
        return -1;
    ::fcntl (fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl (fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
#endif
}

void reap (pid_t child)
{
    int status = 0;
    // Retries only when interrupted, so the child is reaped and leaves no zombie.
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace

bool SofaRaw::load (const void* data, size_t size, SofaRaw& out, std::string& error)
{
    out = {};
    error.clear();
    // A real file takes milliseconds per megabyte; a damaged one may take forever.
    const auto seconds = 2u + (unsigned) (size / (10u * 1024u * 1024u));
    int fds[2];
    if (openPipe (fds) != 0)
    {
        error = "The file cannot be read: no process could be started to read it.";
        return false;
    }
    const auto child = ::fork();
    if (child == 0)
    {
        ::close (fds[0]);
        // The child closes its read end and never returns from runChild.
        runChild (data, size, fds[1], seconds + 2);
    }
    ::close (fds[1]);
    // The parent has closed its write end by now, so the child's exit shows as end of file on the
    // read end instead of a wait until the deadline.
    if (child < 0)
    {
        ::close (fds[0]);
        error = "The file cannot be read: no process could be started to read it.";
        return false;
    }

    const auto deadline = Clock::now() + std::chrono::seconds (seconds);
    bool timedOut = false;
    uint32_t header = 0;
    uint64_t length = 0;
    std::vector<char> message;
    // A wrong magic number stops reading at once and counts as damage.
    bool received = readAll (fds[0], reinterpret_cast<char*> (&header), sizeof (header), deadline, timedOut)
                    && header == magic
                    && readAll (fds[0], reinterpret_cast<char*> (&length), sizeof (length), deadline, timedOut);
    // Checked before resizing, so a corrupt length cannot make the parent allocate more than 1
    // GiB.
    if (received && length > largestMessage)
    {
        received = false;
        error = "The file's data are too large to load as a head.";
    }
    if (received)
    {
        message.resize ((size_t) length);
        received = readAll (fds[0], message.data(), length, deadline, timedOut);
    }
    ::close (fds[0]);
    // A child that hung or sent a short frame is killed; in every case it is then reaped.
    if (! received)
        ::kill (child, SIGKILL);
    reap (child);

    if (received && parsed (message, out))
        return true;
    out = {};
    // A timeout takes precedence, then an error already set (a message too large), then the
    // general damage sentence.
    if (timedOut)
        error = "The SOFA file is damaged: reading it did not finish.";
    else if (error.empty())
        error = damaged;
    return false;
}
} // namespace bnrl
