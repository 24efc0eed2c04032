#pragma once

#include "dsp/GyrelleSettings.h"
#include "dsp/GyrelleEngine.h"
#include "plugin/HeadLoader.h"
#include "plugin/Parameters.h"
#include "plugin/SharedText.h"
#include "plugin/UndoHistory.h"
#include "presets/MidiLearnManager.h"
#include "presets/PresetFile.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The object the host creates: parameters, program list, state, and the audio path.
class BNRLProcessor : public juce::AudioProcessor
{
public:
    BNRLProcessor();
    ~BNRLProcessor() override;

    static constexpr const char* stateType = "Aurolen";

    enum Slot : int
    {
        A = 0,
        B = 1
    };

    const juce::String getName() const override { return "Gyrelle Aurolen"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    // Whether the host at this path drops a VST3's mono input (its VST3 input then stays stereo).
    static bool losesMonoVst3Input (const juce::String& hostPath);
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.25; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    bool hasEditor() const override { return true; }
    // Defined with the editor, so that the plug-in layer never includes the layer above it.
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int size) override;

    GyrelleSettings readSettings() const;
    // Adds the host's tempo, time signature and position to a block's settings.
    static void applyPlayHead (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                               GyrelleSettings& settings);

    void resetToDefaults();
    std::unique_ptr<juce::XmlElement> userPresetXml();
    bool loadUserPresetState (const juce::XmlElement& xml, const juce::String& name);
    // Preset files: saving names the current settings after the file; loading is one undo step.
    BNRLPresetFile::Outcome saveUserPreset (const juce::File& file);
    BNRLPresetFile::Outcome loadUserPreset (const juce::File& file);

    // Compare slots A and B; each keeps its own settings, preset identity and undo history.
    juce::String presetTag() const;
    void applyPresetTag (const juce::String& tag);
    void selectCompareSlot (Slot slot);
    void copyAToB();
    Slot getActiveSlot() const;
    bnrl::Snapshot getOtherSlot() const;
    juce::ValueTree writeCompare() const;
    void readCompare (const juce::ValueTree& compare);
    juce::ValueTree writeHead() const;
    static HeadLoader::Choice readHead (const juce::ValueTree& head);

    // Members are constructed in this order; the undo history and MIDI learn need the parameters.
    // A host may select programs or restore the state from its own thread, so the preset's
    // identity is shared safely with the editor.
    SharedText userPresetName;
    juce::AudioProcessorValueTreeState parameters;
    GyrelleEngine engine;
    // The head the engine plays; its choice is part of the state but not a parameter, so undo
    // and the compare slots leave it alone.
    HeadLoader heads;

private:
    std::atomic<int> currentProgram { 0 };

public:
    bnrl::UndoHistory history;
    MidiLearnManager midiLearn;

private:
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypass);
    void announceValues();
    void repairParameterValues (juce::ValueTree& state) const;
    static std::unique_ptr<juce::XmlElement> xmlFromState (const void* data, int size);

    bnrl::Snapshot otherSlot;
    bnrl::UndoHistory::Stacks otherStacks;
    // Guards activeSlot, otherSlot and otherStacks: a host may restore the state from its own thread.
    juce::CriticalSection compareLock;
    Slot activeSlot = A; // guarded by compareLock
    std::atomic<float>* values[BNRLParams::count] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BNRLProcessor)
};
