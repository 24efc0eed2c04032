#pragma once

#include "plugin/Snapshot.h"
#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

namespace bnrl
{
// Undo and redo over whole snapshots of a processor's parameters. A snapshot is recorded when a
// user gesture starts on the message thread and before each preset or compare operation; undo
// returns to the newest recorded snapshot that differs from the live settings.
class UndoHistory : public juce::AudioProcessorParameter::Listener
{
public:
    // One compare slot's history: undo is oldest first, redo's next entry is its last.
    struct Stacks
    {
        std::vector<Snapshot> undo;
        std::vector<Snapshot> redo;
        Snapshot baseline;
    };

    UndoHistory (juce::AudioProcessor& processor, int capacity);
    ~UndoHistory() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    Snapshot capture() const;
    void apply (const Snapshot& snapshot);
    void checkpoint();
    void undo();
    void redo();
    void clear();
    int firstDifferentFromNow() const;
    void dropStaleFuture();

    // What the editor's Undo and Redo keys ask.
    bool canUndo() const { return firstDifferentFromNow() >= 0; }
    bool canRedo() const;

    // Swaps the active slot's stacks with another slot's.
    void exchangeStacks (Stacks& other);

    // Gesture checkpoints are ignored while suspended; calls nest.
    void suspend() { ++suspended; }
    void resume() { --suspended; }

    struct ScopedSuspend
    {
        explicit ScopedSuspend (UndoHistory& h) : history (h) { history.suspend(); }
        ~ScopedSuspend() { history.resume(); }
        UndoHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedSuspend)
    };

    int getCapacity() const { return capacity; }

    std::function<juce::String()> tagSource;
    std::function<void (const juce::String&)> tagSink;

    // The active compare slot's stacks; the processor exchanges them with the inactive slot's.
    // A state restore on a host thread clears them while the editor asks about them, so every
    // use holds stacksLock.
    Stacks stacks;
    std::atomic<int> suspended { 0 };

private:
    static bool isMessageThread();

    juce::Array<juce::AudioProcessorParameter*> parameterList;
    bool applying = false;
    const int capacity;
    mutable juce::CriticalSection stacksLock;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace bnrl
