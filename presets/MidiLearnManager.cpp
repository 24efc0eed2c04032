/*
 * Binds MIDI controllers to parameters through a learn flow and a lock-free lookup. startLearn
 * publishes Listening to the audio thread through audioState. processMidi then records the first
 * controller's number and channel and raises captured, the timer turns that into learnedCC and
 * learnedChannel with state Captured, and completeLearn stores the mapping. The mappings are
 * mirrored into a 16 by 128 table of atomic parameter pointers that processMidi reads without
 * locking. Matching controller values travel through a single-producer, single-consumer
 * AbstractFifo to the timer, which applies them with setValueNotifyingHost. Each edit rewrites the
 * mapping child of the tree's state, and restoreFromState reads it back.
 */
#include "presets/MidiLearnManager.h"

#include "presets/DecimalText.h"

namespace
{
// The stored form is one child holding a MAP element per mapping, with cc, ch and param
// properties.
const juce::Identifier mappingsType { MidiLearnManager::stateChild };
const juce::Identifier mapType { "MAP" };
const juce::Identifier ccProperty { "cc" };
const juce::Identifier channelProperty { "ch" };
const juce::Identifier paramProperty { "param" };

// A stored integer, read without the framework's text parser (which overflows on long digit runs):
// -1 when missing or beyond an int, 0 when the text holds no number.
int storedInteger (const juce::ValueTree& map, const juce::Identifier& property)
{
    if (! map.hasProperty (property))
        return -1;
    const auto value = map.getProperty (property);
    // A value still held as a number, as saveToState writes it, is cast directly; text goes
    // through readInteger.
    if (! value.isString())
        return (int) value;
    const auto r = DecimalText::readInteger (value.toString());
    // "99999999999" gives -1, "abc" gives 0 (not found but finite), and "7x" gives 7.
    return r.finite ? (int) r.value : -1;
}

bool isValidSlot (int channel, int cc)
{
    // Channels are 1 to 16 and controllers 0 to 127, the bounds that keep the table indexes in
    // range.
    return channel >= 1 && channel <= MidiLearnManager::channels && cc >= 0 && cc < MidiLearnManager::controllers;
}
} // namespace

MidiLearnManager::MidiLearnManager (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree)
{
    rebuildAtomicTable();
    // 16 ms is roughly 60 ticks a second.
    startTimer (16);
}

MidiLearnManager::~MidiLearnManager()
{
    // A host may destroy the plug-in on a thread of its own while the message thread is inside this
    // timer's callback (JUCE's LV2 wrapper does); stopping under the message manager's lock waits
    // for that callback to end. On the message thread, or with no message manager, it does not wait.
    const juce::MessageManagerLock callbacksHeld;
    stopTimer();
}

void MidiLearnManager::processMidi (const juce::MidiBuffer& midi)
{
    if (midi.isEmpty())
        return;

    // The acquire load pairs with the release store in setState.
    if (audioState.load (std::memory_order_acquire) == Listening)
    {
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            // Once captured is set, later messages are skipped, so capturedCC and capturedChannel
            // are not overwritten while the timer reads them; the release store of captured
            // publishes both plain ints.
            if (! message.isController() || captured.load (std::memory_order_acquire))
                continue;
            capturedCC = message.getControllerNumber();
            capturedChannel = message.getChannel();
            captured.store (true, std::memory_order_release);
        }
        // While listening, mapped controllers send no values.
        return;
    }

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (! message.isController())
            continue;
        const int channel = message.getChannel();
        const int cc = message.getControllerNumber();
        if (! isValidSlot (channel, cc))
            continue;
        // A null slot means no mapping for this channel and controller.
        if (auto* parameter = table[(size_t) (channel - 1)][(size_t) cc].load (std::memory_order_acquire))
            pushValue (parameter, (float) message.getControllerValue() / 127.0f);
    }
}

bool MidiLearnManager::pushValue (juce::RangedAudioParameter* parameter, float normalisedValue)
{
    const auto scope = fifo.write (1);
    // When the queue is full the value is dropped.
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;
    // One slot lies in whichever block is nonempty; the entry is written before the scope ends and
    // commits the write.
    const int index = scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2;
    queue[(size_t) index] = { parameter, normalisedValue };
    return true;
}

void MidiLearnManager::applyPendingValues()
{
    // Drains only what is ready now; values pushed during the loop wait for the next tick.
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach ([this] (int index)
    {
        const auto& entry = queue[(size_t) index];
        if (entry.parameter != nullptr)
            entry.parameter->setValueNotifyingHost (entry.value);
    });
}

void MidiLearnManager::timerCallback()
{
    applyPendingValues();

    if (state == Listening && captured.load (std::memory_order_acquire))
    {
        learnedCC = capturedCC;
        learnedChannel = capturedChannel;
        // Clearing captured is safe because Captured, set next, stops processMidi from listening.
        captured.store (false, std::memory_order_release);
        setState (Captured);
    }
}

void MidiLearnManager::setState (State newState)
{
    // state is read on the message thread and audioState by the audio thread, so both are updated
    // together.
    state = newState;
    audioState.store (newState, std::memory_order_release);
    if (onStateChange)
        onStateChange();
}

void MidiLearnManager::startLearn()
{
    // Cleared before Listening is published, so a capture left over from an earlier learn is not
    // taken.
    captured.store (false, std::memory_order_release);
    learnedCC = learnedChannel = -1;
    setState (Listening);
}

void MidiLearnManager::cancel()
{
    captured.store (false, std::memory_order_release);
    setState (Idle);
}

void MidiLearnManager::completeLearn (const juce::String& paramID)
{
    // Works only after a capture; otherwise it returns without change.
    if (state != Captured || learnedCC < 0 || paramID.isEmpty())
        return;

    const int cc = learnedCC, channel = learnedChannel;
    const juce::ScopedLock hold (lock);
    // The new mapping replaces any on the same channel and controller and any existing one for
    // this parameter: learning ch 1 cc 7 for Y removes X's mapping on ch 1 cc 7.
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m)
                                    { return (m.cc == cc && m.channel == channel) || m.paramID == paramID; }),
                    mappings.end());
    mappings.push_back ({ cc, channel, paramID });
    rebuildAtomicTable();
    saveToState();
    setState (Learned);
}

void MidiLearnManager::removeMapping (const juce::String& paramID)
{
    const juce::ScopedLock hold (lock);
    const auto before = mappings.size();
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m) { return m.paramID == paramID; }),
                    mappings.end());
    // Only a removal that changed the list rebuilds the table and rewrites the state.
    if (mappings.size() != before)
    {
        rebuildAtomicTable();
        saveToState();
    }
}

void MidiLearnManager::clearAllMappings()
{
    const juce::ScopedLock hold (lock);
    mappings.clear();
    rebuildAtomicTable();
    saveToState();
}

// Returns the first match; cc and channel are left untouched when there is none.
bool MidiLearnManager::getMappingFor (const juce::String& paramID, int& cc, int& channel) const
{
    const juce::ScopedLock hold (lock);
    for (const auto& m : mappings)
    {
        if (m.paramID == paramID)
        {
            cc = m.cc;
            channel = m.channel;
            return true;
        }
    }
    return false;
}

std::vector<MidiLearnManager::Mapping> MidiLearnManager::getMappings() const
{
    const juce::ScopedLock hold (lock);
    return mappings;
}

void MidiLearnManager::rebuildAtomicTable()
{
    const juce::ScopedLock hold (lock);
    // Every slot is cleared first, so mappings that were removed or became invalid leave no stale
    // pointer.
    for (auto& row : table)
        for (auto& slot : row)
            slot.store (nullptr, std::memory_order_release);

    for (const auto& m : mappings)
        if (isValidSlot (m.channel, m.cc))
            if (auto* parameter = tree.getParameter (m.paramID))
                table[(size_t) (m.channel - 1)][(size_t) m.cc].store (parameter, std::memory_order_release);
}

void MidiLearnManager::saveToState()
{
    const juce::ScopedLock hold (lock);
    auto& root = tree.state;
    // The old list is removed before the new one is appended, so the state holds at most one list.
    root.removeChild (root.getChildWithName (mappingsType), nullptr);

    juce::ValueTree list (mappingsType);
    for (const auto& m : mappings)
    {
        juce::ValueTree map (mapType);
        map.setProperty (ccProperty, m.cc, nullptr);
        map.setProperty (channelProperty, m.channel, nullptr);
        map.setProperty (paramProperty, m.paramID, nullptr);
        list.appendChild (map, nullptr);
    }
    root.appendChild (list, nullptr);
}

void MidiLearnManager::restoreFromState()
{
    const juce::ScopedLock hold (lock);
    mappings.clear();
    const auto list = tree.state.getChildWithName (mappingsType);
    for (const auto& map : list)
        mappings.push_back ({ storedInteger (map, ccProperty), storedInteger (map, channelProperty),
                              map.getProperty (paramProperty).toString() });
    rebuildAtomicTable();
}

juce::ValueTree MidiLearnManager::copyTreeState() const
{
    const juce::ScopedLock hold (lock);
    // Copying under the lock keeps a half-rewritten mapping list out of the copy.
    return tree.copyState();
}

void MidiLearnManager::replaceTreeState (const juce::ValueTree& newState)
{
    const juce::ScopedLock hold (lock);
    // The replace and the read-back share one lock hold (the lock is re-entrant), so no edit can
    // land between them.
    tree.replaceState (newState);
    restoreFromState();
}
