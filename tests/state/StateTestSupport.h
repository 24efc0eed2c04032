#pragma once

#include "plugin/PluginProcessor.h"
#include <juce_audio_processors/juce_audio_processors.h>

// Drives the processor the way the editor and the host do: real gestures on the message thread,
// automation without gestures, and state round trips through the binary envelope.
namespace statetest
{
inline juce::RangedAudioParameter& param (BNRLProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

inline float normalised (BNRLProcessor& p, const char* id) { return param (p, id).getValue(); }

inline float real (BNRLProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// One knob drag: gesture start, several intermediate values, gesture end.
inline void drag (BNRLProcessor& p, const char* id, float target)
{
    auto& parameter = param (p, id);
    const float start = parameter.getValue();
    parameter.beginChangeGesture();
    for (int step = 1; step <= 8; ++step)
        parameter.setValueNotifyingHost (start + (target - start) * (float) step / 8.0f);
    parameter.endChangeGesture();
}

inline void dragReal (BNRLProcessor& p, const char* id, float realValue)
{
    drag (p, id, param (p, id).convertTo0to1 (realValue));
}

// Host automation: a value change without any gesture.
inline void automate (BNRLProcessor& p, const char* id, float target)
{
    param (p, id).setValueNotifyingHost (target);
}

inline juce::MemoryBlock saveState (BNRLProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restoreState (BNRLProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline void restoreXml (BNRLProcessor& p, const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    jassert (xml != nullptr);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    restoreState (p, block);
}

inline std::unique_ptr<juce::XmlElement> stateXml (BNRLProcessor& p)
{
    const auto block = saveState (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// A fresh folder under the temporary folder, deleted with the object.
struct TempFolder
{
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("aurolen-state-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File operator[] (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder;
};
} // namespace statetest
