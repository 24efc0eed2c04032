#include "plugin/UndoHistory.h"

#include "presets/Presets.h"

namespace bnrl
{
UndoHistory::UndoHistory (juce::AudioProcessor& processor, int capacityToUse)
    : parameterList (processor.getParameters()), capacity (juce::jmax (1, capacityToUse))
{
    for (auto* p : parameterList)
        p->addListener (this);
}

UndoHistory::~UndoHistory()
{
    for (auto* p : parameterList)
        p->removeListener (this);
}

void UndoHistory::parameterValueChanged (int, float) {}

void UndoHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (gestureIsStarting && ! applying && suspended == 0 && isMessageThread())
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
    const bool wasApplying = applying;
    applying = true;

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
    dropStaleFuture();
    auto now = capture();
    if (stacks.undo.empty() || stacks.undo.back() != now)
    {
        stacks.undo.push_back (now);
        if ((int) stacks.undo.size() > capacity)
            stacks.undo.erase (stacks.undo.begin());
    }
    stacks.baseline = std::move (now);
}

void UndoHistory::dropStaleFuture()
{
    if (! stacks.redo.empty() && capture() != stacks.baseline)
        stacks.redo.clear();
}

int UndoHistory::firstDifferentFromNow() const
{
    const auto now = capture();
    for (int i = (int) stacks.undo.size() - 1; i >= 0; --i)
        if (stacks.undo[(size_t) i] != now)
            return i;
    return -1;
}

void UndoHistory::undo()
{
    dropStaleFuture();
    auto now = capture();
    const int i = firstDifferentFromNow();
    if (i < 0)
        return;

    stacks.redo.push_back (std::move (now));
    auto target = stacks.undo[(size_t) i];
    stacks.undo.resize ((size_t) i);
    apply (target);
    stacks.baseline = std::move (target);
}

void UndoHistory::redo()
{
    dropStaleFuture();
    if (stacks.redo.empty())
        return;

    stacks.undo.push_back (capture());
    auto target = std::move (stacks.redo.back());
    stacks.redo.pop_back();
    apply (target);
    stacks.baseline = std::move (target);
}

void UndoHistory::clear()
{
    stacks.undo.clear();
    stacks.redo.clear();
    stacks.baseline = {};
}
} // namespace bnrl
