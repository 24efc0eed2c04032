#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

// Binds MIDI continuous controllers to parameters. The audio thread looks controllers up in an
// atomic table and queues values; a 60 Hz timer on the message thread applies them and completes
// learning. Mappings live in the parameter tree's state, so they are saved with the project.
class MidiLearnManager : public juce::Timer
{
public:
    enum State : int
    {
        Idle = 0,
        Listening = 1,
        Captured = 2,
        Learned = 3
    };

    struct Mapping
    {
        int cc = -1;
        int channel = -1;
        juce::String paramID;
    };

    static constexpr int channels = 16;
    static constexpr int controllers = 128;
    static constexpr int queueSize = 512;
    // The child of the parameter state that holds the mappings.
    static constexpr const char* stateChild = "MIDI_MAPPINGS";

    explicit MidiLearnManager (juce::AudioProcessorValueTreeState& parameterTree);
    ~MidiLearnManager() override;

    // Audio thread, once per block before the engine; the buffer is left unchanged.
    void processMidi (const juce::MidiBuffer& midi);

    // Message thread.
    void startLearn();
    void completeLearn (const juce::String& paramID);
    void cancel();
    State getState() const { return state; }
    int getLearnedCC() const { return learnedCC; }
    int getLearnedChannel() const { return learnedChannel; }

    void removeMapping (const juce::String& paramID);
    void clearAllMappings();
    bool getMappingFor (const juce::String& paramID, int& cc, int& channel) const;
    std::vector<Mapping> getMappings() const;

    void saveToState();
    void restoreFromState();

    // Any thread: the tree's state copied, or replaced and its mappings read back, without a
    // learn or a removal on the message thread editing it halfway.
    juce::ValueTree copyTreeState() const;
    void replaceTreeState (const juce::ValueTree& newState);

    // Producer side of the queue; drops the entry (returning false) when the queue is full.
    bool pushValue (juce::RangedAudioParameter* parameter, float normalisedValue);

    std::function<void()> onStateChange;

private:
    // Tests tick the timer and drain the queue themselves, without a running message loop.
    friend struct MidiLearnTestAccess;

    void timerCallback() override;
    void applyPendingValues();
    void rebuildAtomicTable();
    void setState (State newState);

    struct Entry
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float value = 0.0f;
    };

    juce::AudioProcessorValueTreeState& tree;
    // Guards mappings and the mapping list in the tree's state: a host may save or restore the
    // state from its own thread.
    juce::CriticalSection lock;
    std::vector<Mapping> mappings;
    std::array<std::array<std::atomic<juce::RangedAudioParameter*>, controllers>, channels> table {};
    juce::AbstractFifo fifo { queueSize };
    std::array<Entry, queueSize> queue {};

    std::atomic<bool> captured { false };
    int capturedCC = -1;
    int capturedChannel = -1;
    std::atomic<State> audioState { Idle };
    State state = Idle;
    int learnedCC = -1;
    int learnedChannel = -1;

    JUCE_DECLARE_NON_COPYABLE (MidiLearnManager)
};
