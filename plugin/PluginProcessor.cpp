#include "plugin/PluginProcessor.h"

#include "plugin/Resources.h"
#include "presets/DecimalText.h"
#include "presets/PlainXmlReader.h"
#include "presets/Presets.h"
#include "update/Utf8Text.h"
#include <cmath>
#include <optional>

namespace
{
const juce::Identifier programProperty { "program" };
const juce::Identifier compareType { "COMPARE" };
const juce::Identifier otherType { "OTHER" };
const juce::Identifier valueType { "P" };
const juce::Identifier activeProperty { "active" };
const juce::Identifier presetProperty { "preset" };
const juce::Identifier idProperty { "id" };
const juce::Identifier vProperty { "v" };
const juce::Identifier headType { "HEAD" };
const juce::Identifier pathProperty { "path" };
const juce::Identifier hashProperty { "hash" };
const juce::Identifier equaliseProperty { "equalise" };
const juce::String userTagPrefix { "user:" };
const juce::String programTagPrefix { "program:" };

// A parameter's live value, found by ID when compiling.
template <int index>
float live (std::atomic<float>* const (&values)[BNRLParams::count]) noexcept
{
    static_assert (index >= 0, "not a parameter ID");
    return values[index]->load (std::memory_order_relaxed);
}

BNRLResources::Data hrirBlob() { return BNRLResources::get (bnrl::HrirBank::builtInResource); }

bool isValidProgram (int index) { return index >= 0 && index < (int) BNRLPresets::all().size(); }

// The leading decimal integer of a text (0 when there is none); anything beyond an int reads as
// -1, which is no program.
int leadingInteger (const juce::String& text)
{
    const auto r = DecimalText::readInteger (text);
    return r.finite ? (int) r.value : -1;
}

int programFrom (const juce::var& property)
{
    const int n = leadingInteger (property.toString());
    return isValidProgram (n) ? n : 0;
}

// The leading decimal number of a stored value: 0 when there is none, std::nullopt when it is
// NaN, infinite or beyond a double's range.
std::optional<double> finiteNumber (const juce::var& property)
{
    if (! property.isString())
    {
        const auto v = (double) property;
        return std::isfinite (v) ? std::optional<double> (v) : std::nullopt;
    }
    const auto r = DecimalText::readNumber (property.toString());
    return r.finite ? std::optional<double> (r.value) : std::nullopt;
}
} // namespace

BNRLProcessor::BNRLProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, BNRLParams::createLayout()),
      engine (hrirBlob().data, hrirBlob().size),
      heads (engine, hrirBlob().data, hrirBlob().size),
      history (*this, 128),
      midiLearn (parameters)
{
    for (int i = 0; i < BNRLParams::count; ++i)
        values[i] = parameters.getRawParameterValue (BNRLParams::ids[i]);
    setLatencySamples (0);

    history.tagSource = [this] { return presetTag(); };
    history.tagSink = [this] (const juce::String& tag) { applyPresetTag (tag); };
}

BNRLProcessor::~BNRLProcessor() = default;

void BNRLProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    heads.setRate (sampleRate);
    engine.prepare (sampleRate, maximumBlockSize, getTotalNumInputChannels() >= 2 ? 2 : 1);
    setLatencySamples (engine.latencySamples());
}

void BNRLProcessor::releaseResources()
{
    engine.reset();
}

bool BNRLProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    static const bool monoVst3Lost = losesMonoVst3Input (juce::PluginHostType::getHostPath());
    const bool monoIn = in == juce::AudioChannelSet::mono() && ! (wrapperType == wrapperType_VST3 && monoVst3Lost);
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (monoIn || in == juce::AudioChannelSet::stereo());
}

// Ardour (7.3 at least, its programs all live in an "ardour" folder) asks a VST3 on a mono track
// for a mono input arrangement yet goes on handing over the two input channels it counted when it
// made the plug-in; JUCE's wrapper then processes silence. Kept stereo, the input gets the mono
// track on both channels.
bool BNRLProcessor::losesMonoVst3Input (const juce::String& hostPath)
{
    return hostPath.containsIgnoreCase ("ardour");
}

void BNRLProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, false);
}

// Hosts that keep their own bypass switch apart from BYPASS (see getBypassParameter) call this:
// the same click-free, latency-aligned bypass as BYPASS itself.
void BNRLProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, true);
}

void BNRLProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypass)
{
    juce::ScopedNoDenormals noDenormals;
    midiLearn.processMidi (midi);

    // A host that processes before preparing gets silence rather than unprocessed input.
    if (! engine.isReady())
    {
        buffer.clear();
        return;
    }

    const int inputs = getTotalNumInputChannels();
    for (int ch = inputs; ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    auto settings = readSettings();
    settings.bypass = settings.bypass || hostBypass;
    if (auto* head = getPlayHead())
        applyPlayHead (head->getPosition(), settings);

    engine.process (buffer, settings);
}

GyrelleSettings BNRLProcessor::readSettings() const
{
    using P = BNRLParams;
    GyrelleSettings s;
    s.direction = live<P::indexOf ("direction")> (values);
    s.height = live<P::indexOf ("height")> (values);
    s.orbit = juce::jlimit (0, 6, (int) std::lround (live<P::indexOf ("orbit")> (values)));
    s.sync = live<P::indexOf ("sync")> (values) > 0.5f;
    s.room = live<P::indexOf ("room")> (values);
    s.focus = live<P::indexOf ("focus")> (values);
    s.mix = live<P::indexOf ("mix")> (values);
    s.inputDb = live<P::indexOf ("input")> (values);
    s.outputDb = live<P::indexOf ("output")> (values);
    s.bypass = live<P::indexOf ("bypass")> (values) > 0.5f;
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
    // JUCE's LV2 wrapper writes the host's enable port into this parameter on every block, which
    // would undo every other change of BYPASS (the key, MIDI, undo, A/B). Without one it calls
    // processBlockBypassed while the host disables the plug-in, so both switches bypass.
    if (wrapperType == wrapperType_LV2)
        return nullptr;
    return parameters.getParameter ("bypass");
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
    // A host selecting programs from its own thread gets no undo step, and its gestures take
    // no checkpoints anyway, so only the message thread suspends them.
    std::optional<bnrl::UndoHistory::ScopedSuspend> quiet;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        history.checkpoint();
        quiet.emplace (history);
    }
    currentProgram = index;
    userPresetName.clear();
    BNRLPresets::apply (BNRLPresets::all()[(size_t) index], parameters);
    announceValues();
}

void BNRLProcessor::resetToDefaults()
{
    history.checkpoint();
    const bnrl::UndoHistory::ScopedSuspend quiet (history);
    currentProgram = 0;
    userPresetName.clear();
    BNRLPresets::apply (BNRLPresets::all().front(), parameters);
}

std::unique_ptr<juce::XmlElement> BNRLProcessor::userPresetXml()
{
    auto state = parameters.copyState();
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    state.removeChild (state.getChildWithName (MidiLearnManager::stateChild), nullptr);
    return state.createXml();
}

bool BNRLProcessor::loadUserPresetState (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.getTagName().equalsIgnoreCase (stateType))
        return false;
    const auto tree = juce::ValueTree::fromXml (xml);
    history.checkpoint();

    {
        const bnrl::UndoHistory::ScopedSuspend quiet (history);
        BNRLPresets::applyValues (*this, [&tree] (const juce::String& id) -> std::optional<float>
        {
            const auto child = tree.getChildWithProperty (idProperty, id);
            if (! child.isValid() || ! child.hasProperty ("value"))
                return std::nullopt;
            // A value that is not a finite number counts as 0, then the range clamps it.
            const auto real = finiteNumber (child.getProperty ("value")).value_or (0.0);
            return (float) juce::jlimit (-1.0e30, 1.0e30, real);
        });
    }

    currentProgram = programFrom (tree.getProperty (programProperty, 0));
    userPresetName = name;
    return true;
}

BNRLPresetFile::Outcome BNRLProcessor::saveUserPreset (const juce::File& file)
{
    auto outcome = BNRLPresetFile::save (userPresetXml(), file);
    if (outcome.ok)
        userPresetName = outcome.file.getFileNameWithoutExtension();
    return outcome;
}

BNRLPresetFile::Outcome BNRLProcessor::loadUserPreset (const juce::File& file)
{
    return BNRLPresetFile::load (file, [this] (const juce::XmlElement& settings, const juce::String& name)
                                 { return loadUserPresetState (settings, name); });
}

void BNRLProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = midiLearn.copyTreeState();
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    state.appendChild (writeCompare(), nullptr);
    if (auto head = writeHead(); head.isValid())
        state.appendChild (head, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void BNRLProcessor::setStateInformation (const void* data, int size)
{
    auto xml = xmlFromState (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    const int program = programFrom (tree.getProperty (programProperty, 0));
    tree.removeProperty (programProperty, nullptr);
    const auto compare = tree.getChildWithName (compareType);
    tree.removeChild (compare, nullptr);
    const auto head = tree.getChildWithName (headType);
    tree.removeChild (head, nullptr);
    repairParameterValues (tree);

    midiLearn.replaceTreeState (tree);
    currentProgram = program;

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

    readCompare (compare);
    // A state saved before heads could be chosen has none: it plays the built-in head.
    heads.restore (readHead (head));
    const juce::ScopedLock lock (compareLock);
    history.clear();
    otherStacks = {};
    announceValues();
}

// Tells the host every parameter's value, changed or not: a host that keeps its own view of the
// values (and may save or send it back) then shows what a restore or a program really set.
void BNRLProcessor::announceValues()
{
    for (auto* p : getParameters())
        p->sendValueChangedMessageToListeners (p->getValue());
}

std::unique_ptr<juce::XmlElement> BNRLProcessor::xmlFromState (const void* data, int size)
{
    // The framework's binary envelope (magic number, text length, UTF-8 text), read here so the
    // text can be vetted before the recursive parser sees it.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    // Writers that count the terminating NUL into the length are read as the framework reads
    // them; a NUL with anything after it is still damage.
    const auto* chars = static_cast<const char*> (data) + 8;
    auto textBytes = (size_t) juce::jmin (size - 8, length);
    while (textBytes > 0 && chars[textBytes - 1] == 0)
        --textBytes;
    const auto text = Utf8Text::decode (chars, textBytes);
    return text ? PlainXmlReader::parse (*text) : nullptr;
}

void BNRLProcessor::repairParameterValues (juce::ValueTree& state) const
{
    // Values are stored as numbers so the tree never parses the text itself; NaN and infinite ones
    // are dropped, as the tree would hand them to the parameters as they are.
    for (auto child : state)
    {
        if (! child.hasProperty ("value"))
            continue;
        if (const auto number = finiteNumber (child.getProperty ("value")))
            child.setProperty ("value", *number, nullptr);
        else
            child.removeProperty ("value", nullptr);
    }

    // The tree gives a parameter its default only when its child lacks a value; a missing child
    // would keep the old value instead.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! state.getChildWithProperty (idProperty, ranged->getParameterID()).isValid())
                state.appendChild (juce::ValueTree ("PARAM", { { idProperty, ranged->getParameterID() } }), nullptr);
}

juce::String BNRLProcessor::presetTag() const
{
    const auto name = userPresetName.get();
    return name.isNotEmpty() ? userTagPrefix + name : programTagPrefix + juce::String (currentProgram.load());
}

void BNRLProcessor::applyPresetTag (const juce::String& tag)
{
    if (tag.startsWith (userTagPrefix))
    {
        userPresetName = tag.fromFirstOccurrenceOf (userTagPrefix, false, false);
    }
    else if (tag.startsWith (programTagPrefix))
    {
        userPresetName.clear();
        currentProgram = programFrom (tag.substring (programTagPrefix.length()));
    }
}

BNRLProcessor::Slot BNRLProcessor::getActiveSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return activeSlot;
}

bnrl::Snapshot BNRLProcessor::getOtherSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return otherSlot;
}

void BNRLProcessor::selectCompareSlot (Slot slot)
{
    if (slot == getActiveSlot())
        return;

    auto now = history.capture();
    bnrl::Snapshot incoming;
    {
        const juce::ScopedLock lock (compareLock);
        // The first switch gives the new slot a copy of the live settings.
        incoming = otherSlot.hasValues() ? otherSlot : now;
        otherSlot = std::move (now);
        activeSlot = slot;
        history.swapStacks (otherStacks);
    }

    const bnrl::UndoHistory::ScopedSuspend quiet (history);
    history.apply (incoming);
}

void BNRLProcessor::copyAToB()
{
    auto now = history.capture();

    if (getActiveSlot() == B)
    {
        const auto a = getOtherSlot();
        if (a.hasValues() && a != now)
        {
            history.checkpoint();
            const bnrl::UndoHistory::ScopedSuspend quiet (history);
            history.apply (a);
        }
        return;
    }

    const juce::ScopedLock lock (compareLock);
    auto old = std::move (otherSlot);
    otherSlot = now;
    // B's former settings become an undo step of B's own history.
    auto& undo = otherStacks.undo;
    if (old.hasValues() && old != now)
    {
        undo.push_back (std::move (old));
        if ((int) undo.size() > history.getCapacity())
            undo.erase (undo.begin());
    }
    otherStacks.redo.clear();
    otherStacks.baseline = std::move (now);
}

juce::ValueTree BNRLProcessor::writeCompare() const
{
    const juce::ScopedLock lock (compareLock);
    juce::ValueTree compare (compareType);
    compare.setProperty (activeProperty, activeSlot == B ? "B" : "A", nullptr);

    if (otherSlot.hasValues())
    {
        juce::ValueTree other (otherType);
        other.setProperty (presetProperty, otherSlot.tag, nullptr);
        const auto& params = getParameters();
        const auto n = juce::jmin (params.size(), (int) otherSlot.values.size());
        for (int j = 0; j < n; ++j)
        {
            if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[j]))
            {
                juce::ValueTree p (valueType);
                p.setProperty (idProperty, withID->getParameterID(), nullptr);
                p.setProperty (vProperty, otherSlot.values[(size_t) j], nullptr);
                other.appendChild (p, nullptr);
            }
        }
        compare.appendChild (other, nullptr);
    }
    return compare;
}

void BNRLProcessor::readCompare (const juce::ValueTree& compare)
{
    bnrl::Snapshot stored;
    const auto other = compare.getChildWithName (otherType);
    if (other.isValid())
    {
        stored.tag = other.getProperty (presetProperty).toString();
        for (auto* p : getParameters())
        {
            float v = p->getDefaultValue();
            if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            {
                const auto child = other.getChildWithProperty (idProperty, withID->getParameterID());
                // Missing or non-numeric values take the default; the rest are clamped into 0..1.
                if (child.isValid() && child.hasProperty (vProperty))
                    if (const auto number = finiteNumber (child.getProperty (vProperty)))
                        v = (float) juce::jlimit (0.0, 1.0, *number);
            }
            stored.values.push_back (v);
        }
    }

    const juce::ScopedLock lock (compareLock);
    otherSlot = std::move (stored);
    activeSlot = compare.getProperty (activeProperty).toString() == "B" ? B : A;
}

juce::ValueTree BNRLProcessor::writeHead() const
{
    const auto choice = heads.choice();
    if (choice.isBuiltIn() && choice.equalisation == HeadLoader::Equalisation::diffuseField)
        return {};
    juce::ValueTree head (headType);
    head.setProperty (pathProperty, choice.path, nullptr);
    head.setProperty (hashProperty, choice.hash, nullptr);
    head.setProperty (equaliseProperty, choice.equalisation == HeadLoader::Equalisation::none ? "none" : "diffuse", nullptr);
    return head;
}

HeadLoader::Choice BNRLProcessor::readHead (const juce::ValueTree& head)
{
    HeadLoader::Choice choice;
    if (! head.isValid())
        return choice;
    // Only an absolute path names a file; anything else is no file at all.
    const auto path = head.getProperty (pathProperty).toString();
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        choice.path = juce::File (path).getFullPathName();
    choice.hash = head.getProperty (hashProperty).toString();
    if (head.getProperty (equaliseProperty).toString() == "none")
        choice.equalisation = HeadLoader::Equalisation::none;
    return choice;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BNRLProcessor();
}
