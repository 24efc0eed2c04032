#pragma once

#include "dsp/GyrelleEngine.h"
#include "plugin/HeadCache.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <optional>

// Chooses the head the engine plays: the built-in one or one read from a SOFA file. Reading,
// converting and preparing run on this loader's own thread (started on first use), never on
// the audio thread and never blocking the caller; the result is offered to the engine, which
// crossfades to it. Keeps the choice a project saves, and what the window shows.
class HeadLoader : private juce::Thread
{
public:
    using Equalisation = HeadCache::Equalisation;
    static constexpr const char* builtInName = "Built-in (KEMAR)";

    // What a project remembers. An empty path is the built-in head.
    struct Choice
    {
        juce::String path, hash;
        Equalisation equalisation = Equalisation::diffuseField;
        bool isBuiltIn() const { return path.isEmpty(); }
        bool operator== (const Choice& other) const
        {
            return path == other.path && hash == other.hash && equalisation == other.equalisation;
        }
    };

    // What the window shows, copied out in one piece.
    struct View
    {
        juce::String headName { builtInName };
        bool builtInPlaying = true;
        bool loading = false;
        Choice choice;
        juce::String notice; // the latest refusal or fallback, one sentence
        int noticeSerial = 0;
    };

    HeadLoader (GyrelleEngine& engine, const void* builtIn, size_t builtInSize,
                HeadCache::Converter converter = HeadCache::sofaConverter());
    ~HeadLoader() override;

    // Replaces the converter (for tests); waits for a running load first.
    void useConverter (HeadCache::Converter converter);

    // Any thread but the audio thread; each returns at once and the newest request wins.
    void loadFile (const juce::File& file, Equalisation equalisation);
    void useBuiltIn();
    // Keeps the head and converts it again with the other equalisation.
    void setEqualisation (Equalisation equalisation);
    // A saved choice: the file's head when it is there unchanged, else the built-in head and a
    // notice; the choice itself is kept either way, so saving again does not lose it.
    void restore (const Choice& choice);

    // The same as loadFile, done on the calling thread; returns the refusal, or nothing.
    juce::String loadFileNow (const juce::File& file, Equalisation equalisation);
    // The host's rate, told before the engine is prepared for it.
    void setRate (double sampleRate);

    View view() const;
    Choice choice() const;
    // The latest notice once, for the window to show; empty when it was taken already.
    juce::String takeNotice();
    // For tests and tools: waits until no request is waiting or running.
    bool waitUntilIdle (int timeoutMs) const;

    // Reads a head file whole, refusing one too large before reading it.
    static bool readFile (const juce::File& file, juce::MemoryBlock& bytes, juce::String& error);

private:
    enum class Kind
    {
        file,
        builtIn,
        restore
    };

    struct Request
    {
        Kind kind = Kind::builtIn;
        Choice choice; // for a file: its path and equalisation
    };

    void post (Request request);
    void run() override;
    void perform (const Request& request);
    juce::String playFile (const Choice& wanted, bool mustMatchHash, Choice& played);
    void playBuiltIn();
    bool offer (const bnrl::HrirBank& bank, std::shared_ptr<const HeadCache::Head> head);
    std::unique_ptr<bnrl::EngineHead> prepared (const bnrl::HrirBank& bank, double rate);
    const bnrl::HrirBank& builtInBank();
    void tell (const juce::String& notice);

    GyrelleEngine& engine;
    const void* builtInBlob;
    size_t builtInSize;
    HeadCache::Converter convert;

    std::once_flag builtInParsed;
    bnrl::HrirBank builtIn; // parsed once; also the timing every head must keep
    std::mutex preparing;   // guards builtIn's prepared set

    std::atomic<double> rate { 0.0 };
    std::atomic<int> rateChanges { 0 };

    juce::CriticalSection lock; // guards everything below; never taken on the audio thread
    std::optional<Request> pending;
    bool busy = false;
    View shown;
    int noticeTaken = 0;
    std::shared_ptr<const HeadCache::Head> playing; // keeps the shared conversion alive

    JUCE_DECLARE_NON_COPYABLE (HeadLoader)
};
