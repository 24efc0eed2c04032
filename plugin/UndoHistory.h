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

    // Gesture checkpoints are ignored while one of these lives; they nest.
    class ScopedSuspend
    {
    public:
        explicit ScopedSuspend (UndoHistory& h) : history (h) { ++history.suspended; }
        ~ScopedSuspend() { --history.suspended; }

    private:
        UndoHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedSuspend)
    };
    bool isSuspended() const { return suspended.load() > 0; }

    int getCapacity() const { return capacity; }

    // A copy of the active compare slot's stacks; the processor exchanges them with the inactive slot's.
    Stacks getStacks() const;
    void swapStacks (Stacks& other);

    std::function<juce::String()> tagSource;
    std::function<void (const juce::String&)> tagSink;

private:
    static bool isMessageThread();

    // A state restore on a host thread clears the stacks while the editor asks about them, so
    // every use holds stacksLock.
    Stacks stacks;
    mutable juce::CriticalSection stacksLock;
    std::atomic<int> suspended { 0 };

    juce::Array<juce::AudioProcessorParameter*> parameterList;
    bool applying = false;
    const int capacity;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace bnrl
