#include "plugin/PluginProcessor.h"

#include "presets/Presets.h"
#include <cmath>

namespace
{
const juce::Identifier programProperty { "program" };

enum ValueIndex { kDirection, kHeight, kOrbit, kSync, kRoom, kFocus, kMix, kInput, kOutput, kBypass };

bool isValidProgram (int index) { return index >= 0 && index < (int) BNRLPresets::all().size(); }
} // namespace

BNRLProcessor::BNRLProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, BNRLParams::createLayout())
{
    for (int i = 0; i < BNRLParams::count; ++i)
        values[i] = parameters.getRawParameterValue (BNRLParams::ids[i]);
    setLatencySamples (0);
}

BNRLProcessor::~BNRLProcessor() = default;

void BNRLProcessor::prepareToPlay (double, int)
{
}

void BNRLProcessor::releaseResources()
{
}

bool BNRLProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void BNRLProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int inputs = getTotalNumInputChannels();
    for (int ch = inputs; ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    auto settings = readSettings();
    if (auto* head = getPlayHead())
        applyPlayHead (head->getPosition(), settings);

    // Until the binaural engine is in place the signal passes through; a mono input feeds both sides.
    if (inputs == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

GyrelleSettings BNRLProcessor::readSettings() const
{
    auto v = [this] (ValueIndex i) { return values[i]->load (std::memory_order_relaxed); };
    GyrelleSettings s;
    s.direction = v (kDirection);
    s.height = v (kHeight);
    s.orbit = juce::jlimit (0, 6, (int) std::lround (v (kOrbit)));
    s.sync = v (kSync) > 0.5f;
    s.room = v (kRoom);
    s.focus = v (kFocus);
    s.mix = v (kMix);
    s.inputDb = v (kInput);
    s.outputDb = v (kOutput);
    s.bypass = v (kBypass) > 0.5f;
    return s;
}

void BNRLProcessor::applyPlayHead (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                   GyrelleSettings& settings)
{
    if (! position.hasValue())
        return;
    if (auto bpm = position->getBpm())
        settings.bpm = *bpm;
    if (auto sig = position->getTimeSignature(); sig && sig->numerator > 0 && sig->denominator > 0)
        settings.quarterNotesPerBar = sig->numerator * 4.0 / sig->denominator;
    if (auto ppq = position->getPpqPosition())
    {
        settings.ppq = *ppq;
        settings.playing = position->getIsPlaying();
    }
}

juce::AudioProcessorParameter* BNRLProcessor::getBypassParameter() const
{
    return parameters.getParameter ("bypass");
}

juce::AudioProcessorEditor* BNRLProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

int BNRLProcessor::getNumPrograms() { return (int) BNRLPresets::all().size(); }

const juce::String BNRLProcessor::getProgramName (int index)
{
    return isValidProgram (index) ? juce::String (BNRLPresets::all()[(size_t) index].name) : juce::String();
}

void BNRLProcessor::setCurrentProgram (int index)
{
    if (! isValidProgram (index))
        return;
    currentProgram = index;
    userPresetName.clear();
    BNRLPresets::apply (BNRLPresets::all()[(size_t) index], parameters);
}

void BNRLProcessor::resetToDefaults()
{
    currentProgram = 0;
    userPresetName.clear();
    BNRLPresets::apply (BNRLPresets::all().front(), parameters);
}

void BNRLProcessor::setParameterInGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

std::unique_ptr<juce::XmlElement> BNRLProcessor::userPresetXml()
{
    auto state = parameters.copyState();
    state.setProperty (programProperty, currentProgram, nullptr);
    state.removeChild (state.getChildWithName ("MIDI_MAPPINGS"), nullptr);
    return state.createXml();
}

bool BNRLProcessor::loadUserPresetState (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.getTagName().equalsIgnoreCase (stateType))
        return false;
    const auto tree = juce::ValueTree::fromXml (xml);

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || ranged->getParameterID() == "bypass")
            continue;
        float target = ranged->getDefaultValue();
        const auto child = tree.getChildWithProperty ("id", ranged->getParameterID());
        if (child.isValid() && child.hasProperty ("value"))
            target = ranged->convertTo0to1 ((float) child.getProperty ("value"));
        if (std::abs (ranged->getValue() - target) > 1.0e-7f)
            setParameterInGesture (*ranged, target);
    }

    const int program = tree.getProperty (programProperty, 0);
    currentProgram = isValidProgram (program) ? program : 0;
    userPresetName = name;
    return true;
}

void BNRLProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = parameters.copyState();
    state.setProperty (programProperty, currentProgram, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void BNRLProcessor::setStateInformation (const void* data, int size)
{
    auto xml = getXmlFromBinary (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    const int program = tree.getProperty (programProperty, 0);
    tree.removeProperty (programProperty, nullptr);

    parameters.replaceState (tree);
    currentProgram = isValidProgram (program) ? program : 0;

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const float live = parameters.getRawParameterValue (ranged->getParameterID())->load();
        const float normalised = ranged->convertTo0to1 (live);
        if (std::abs (ranged->getValue() - normalised) > 1.0e-6f)
            ranged->setValueNotifyingHost (normalised);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BNRLProcessor();
}
