/*
 * Records whole snapshots of every parameter's value and steps back and forth between them.
 * checkpoint pushes the live snapshot onto the undo stack, undo moves the live state onto redo and
 * returns to an older entry, and redo does the reverse. Stacks.baseline holds the state last
 * recorded or restored; once the live settings drift from it, the redo entries no longer follow
 * from them and are dropped. The stacks change only under stacksLock, while apply sets parameters
 * outside it. The applying flag stops gesture starts raised during apply from recording.
 */
#include "plugin/UndoHistory.h"

#include "presets/Presets.h"

namespace bnrl
{
// Capacity is clamped to at least 1 so checkpoint always keeps the newest entry; a requested 0
// becomes 1.
UndoHistory::UndoHistory (juce::AudioProcessor& processor, int capacityToUse)
    : parameterList (processor.getParameters()), capacity (juce::jmax (1, capacityToUse))
{
    // parameterList is fixed here, so the destructor removes this listener from exactly the same
    // parameters.
    for (auto* p : parameterList)
        p->addListener (this);
}

UndoHistory::~UndoHistory()
{
    for (auto* p : parameterList)
        p->removeListener (this);
}

// Value changes alone record nothing; only gesture starts do.
void UndoHistory::parameterValueChanged (int, float) {}

void UndoHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    // Host threads never record, so they never read the flags the message thread keeps.
    if (gestureIsStarting && isMessageThread() && ! applying && suspended.load() == 0)
        checkpoint();
}

bool UndoHistory::isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

Snapshot UndoHistory::capture() const
{
    Snapshot s;
    s.values.reserve ((size_t) parameterList.size());
    for (auto* p : parameterList)
        s.values.push_back (p->getValue());
    if (tagSource)
        s.tag = tagSource();
    return s;
}

void UndoHistory::apply (const Snapshot& snapshot)
{
    // Restoring the previous flag rather than clearing it keeps a nested apply, for example from
    // tagSink, from ending the outer one's protection early.
    const bool wasApplying = applying;
    applying = true;

    // A snapshot shorter than the parameter list sets only its own count; with 10 values and 12
    // parameters, the last 2 keep their values.
    const auto n = juce::jmin ((int) snapshot.values.size(), parameterList.size());
    for (int j = 0; j < n; ++j)
    {
        auto* p = parameterList[j];
        const float target = snapshot.values[(size_t) j];
        if (! (p->getValue() == target))
            BNRLPresets::setInGesture (*p, target);
    }
    if (tagSink)
        tagSink (snapshot.tag);

    applying = wasApplying;
}

void UndoHistory::checkpoint()
{
    // juce::CriticalSection is re-entrant, so dropStaleFuture taking the same lock inside here is
    // allowed.
    const juce::ScopedLock hold (stacksLock);
    dropStaleFuture();
    auto now = capture();
    // Two gestures with no change between them add one entry; past capacity the oldest is erased,
    // so with capacity 3 a fourth push leaves the newest three.
    if (stacks.undo.empty() || stacks.undo.back() != now)
    {
        stacks.undo.push_back (now);
        if ((int) stacks.undo.size() > capacity)
            stacks.undo.erase (stacks.undo.begin());
    }
    // Baseline moves even when the entry was a duplicate and not pushed.
    stacks.baseline = std::move (now);
}

void UndoHistory::dropStaleFuture()
{
    const juce::ScopedLock hold (stacksLock);
    if (! stacks.redo.empty() && capture() != stacks.baseline)
        stacks.redo.clear();
}

int UndoHistory::firstDifferentFromNow() const
{
    const auto now = capture();
    const juce::ScopedLock hold (stacksLock);
    // Scans from the newest entry. Entries above the match equal the live state, so undoing to
    // them would change nothing. With undo [A,B,C] and live C, this returns 1.
    for (int i = (int) stacks.undo.size() - 1; i >= 0; --i)
        if (stacks.undo[(size_t) i] != now)
            return i;
    return -1;
}

// The stacks change under the lock; the parameters are set outside it, as setting them calls
// the host and every listener.
void UndoHistory::undo()
{
    Snapshot target;
    {
        const juce::ScopedLock hold (stacksLock);
        dropStaleFuture();
        auto now = capture();
        const int i = firstDifferentFromNow();
        if (i < 0)
            return;

        // The live state goes onto redo so a following redo returns here.
        stacks.redo.push_back (std::move (now));
        target = stacks.undo[(size_t) i];
        // Drops the target and the entries above it: [A,B,C] with i = 1 leaves [A].
        stacks.undo.resize ((size_t) i);
        // Baseline becomes the target, so canRedo is true once apply has set it.
        stacks.baseline = target;
    }
    apply (target);
}

void UndoHistory::redo()
{
    Snapshot target;
    {
        const juce::ScopedLock hold (stacksLock);
        dropStaleFuture();
        if (stacks.redo.empty())
            return;

        // The live state goes onto undo so a following undo returns here.
        stacks.undo.push_back (capture());
        target = std::move (stacks.redo.back());
        stacks.redo.pop_back();
        stacks.baseline = target;
    }
    apply (target);
}

bool UndoHistory::canRedo() const
{
    const auto now = capture();
    const juce::ScopedLock hold (stacksLock);
    // Uses the same test as dropStaleFuture, so it is true only when redo will not discard its
    // stack.
    return ! stacks.redo.empty() && now == stacks.baseline;
}

UndoHistory::Stacks UndoHistory::getStacks() const
{
    const juce::ScopedLock hold (stacksLock);
    return stacks;
}

void UndoHistory::swapStacks (Stacks& other)
{
    const juce::ScopedLock hold (stacksLock);
    // Hands the caller the current stacks and installs theirs in one step under the lock.
    std::swap (stacks, other);
}

void UndoHistory::clear()
{
    const juce::ScopedLock hold (stacksLock);
    stacks.undo.clear();
    stacks.redo.clear();
    stacks.baseline = {};
}
} // namespace bnrl
