#pragma once

#include "plugin/Snapshot.h"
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
    bool canRedo() const { return ! stacks.redo.empty() && capture() == stacks.baseline; }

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
    bool isSuspended() const { return suspended > 0; }

    int getCapacity() const { return capacity; }

    // The active compare slot's stacks, to read; the processor exchanges them with the inactive slot's.
    const Stacks& getStacks() const { return stacks; }
    void swapStacks (Stacks& other) { std::swap (stacks, other); }

    std::function<juce::String()> tagSource;
    std::function<void (const juce::String&)> tagSink;

private:
    static bool isMessageThread();

    Stacks stacks;
    int suspended = 0;

    juce::Array<juce::AudioProcessorParameter*> parameterList;
    bool applying = false;
    const int capacity;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace bnrl
