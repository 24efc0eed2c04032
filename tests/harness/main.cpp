// aurolen-host-harness: a small host of our own that loads the built VST3 or LV2 bundle through
// JUCE's hosting classes and puts it through what real hosts do. Prints one line per check and
// exits 1 at the first failure.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace
{
struct Failure
{
    juce::String sentence;
};

void require (bool condition, const juce::String& sentence)
{
    if (! condition)
        throw Failure { sentence };
}

using Set = juce::AudioChannelSet;
using Instance = std::unique_ptr<juce::AudioPluginInstance>;

juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

// Noise with a sine under it, the same for every run.
void fillInput (juce::AudioBuffer<float>& buffer, juce::int64 start, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto n = (juce::uint32) ((start + i) * 2654435761u + (juce::uint32) ch * 40503u);
            const float noise = (float) ((n >> 8) & 0xffff) / 65536.0f - 0.5f;
            buffer.setSample (ch, i, 0.2f * noise + 0.3f * std::sin ((float) (start + i) * 0.031f + (float) ch));
        }
}

bool allFinite (const juce::AudioBuffer<float>& b, int n)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (64).equalsIgnoreCase (name))
            return param;
    return nullptr;
}

// Normalised values exact in binary, so every format hands the plug-in the same floats as
// aurolen-render's texts do: 90 degrees right, 25 up, orbit off, room 50 %, focus and mix 75 %,
// input -6 dB, output +6 dB.
void applySettings (juce::AudioProcessor& p)
{
    const std::pair<const char*, float> settings[] = {
        { "Direction", 0.75f }, { "Height", 0.5f }, { "Orbit", 0.0f }, { "Room", 0.5f },
        { "Focus", 0.75f },     { "Mix", 0.75f },   { "Input", 0.375f }, { "Output", 0.625f },
    };
    for (const auto& [name, value] : settings)
    {
        auto* param = parameterNamed (p, name);
        require (param != nullptr, juce::String ("there is no parameter ") + name);
        param->setValueNotifyingHost (value);
    }
}

class Harness
{
public:
    Harness (juce::String formatName, juce::String pluginPath, juce::File renderer, bool withEditor)
        : formatName (std::move (formatName)), path (std::move (pluginPath)), renderTool (std::move (renderer)),
          editor (withEditor)
    {
        if (this->formatName == "VST3")
            format = std::make_unique<juce::VST3PluginFormat>();
        else
            format = std::make_unique<juce::LV2PluginFormat>();
    }

    void run()
    {
        findDescription();
        // The window checks need a display and run on their own, so the rest needs none.
        if (editor)
        {
            check ("the editor opens and closes while audio, a learned controller and a host thread's state calls run", [this] { editorWhileAudio(); });
            return;
        }
        check ("opens and closes 10 times", [this] { openAndClose(); });
        check ("accepts mono and stereo in, refuses other layouts", [this] { layouts(); });
        check ("runs 22,050 to 192,000 Hz, blocks of 1 to 4,096 varying per call", [this] { ratesAndBlocks(); });
        check ("automation from another thread while audio runs", [this] { automation(); });
        check ("state restored into a fresh instance gives the same output", [this] { stateRoundTrip(); });
        check ("programs change the settings", [this] { programs(); });
        check ("state and programs from a host thread while a learned controller and audio run", [this] { hostThreads(); });
        if (renderTool != juce::File())
            check ("output equals aurolen-render's, bit for bit", [this] { equalsRenderer(); });
    }

private:
    void check (const char* what, const std::function<void()>& body)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        body();
        std::printf ("%s: %s (%.1f s)\n", formatName.toRawUTF8(), what,
                     (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        std::fflush (stdout);
    }

    void findDescription()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (formatName == "LV2")
        {
            // The bundle's folder is searched so its URI is known to the host.
            const juce::File bundle (path);
            const auto uris = format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
            for (const auto& uri : uris)
                if (uri.contains ("aurolen"))
                    format->findAllTypesForFile (found, uri);
        }
        else
        {
            format->findAllTypesForFile (found, path);
        }
        require (found.size() == 1, "the " + formatName + " bundle " + path + " holds " + juce::String (found.size())
                                        + " plug-ins, not one");
        description = *found[0];
    }

    Instance open (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        require (instance != nullptr, "the plug-in did not open: " + error);
        return instance;
    }

    static void prepare (juce::AudioProcessor& p, const juce::AudioProcessor::BusesLayout& l, double rate, int block)
    {
        require (p.setBusesLayout (l), "the plug-in refused a layout it should accept");
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    void openAndClose()
    {
        for (int i = 0; i < 10; ++i)
        {
            auto p = open();
            prepare (*p, layout (Set::stereo(), Set::stereo()), 48000.0, 512);
            juce::AudioBuffer<float> b (2, 512);
            juce::MidiBuffer midi;
            fillInput (b, 0, 2);
            p->processBlock (b, midi);
            require (allFinite (b, 512), "the output is not finite");
            p->releaseResources();
        }
    }

    void layouts()
    {
        auto p = open();
        // An LV2 plug-in has a fixed set of ports (two in, two out); only a VST3 host can offer mono.
        const bool monoOffered = formatName == "VST3";
        require (! monoOffered || p->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())), "mono to stereo is refused");
        require (p->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())), "stereo to stereo is refused");
        for (const auto& bad : { layout (Set::createLCR(), Set::stereo()), layout (Set::stereo(), Set::mono()),
                                 layout (Set::mono(), Set::create5point1()) })
        {
            require (! p->checkBusesLayoutSupported (bad), "a " + bad.getMainInputChannelSet().getDescription() + " to "
                                                                 + bad.getMainOutputChannelSet().getDescription()
                                                                 + " layout is accepted");
            p->setBusesLayout (bad); // refused cleanly: no crash, the old layout stays usable
        }
        // A VST3 host can only switch the input bus off, which the format lets through: with no
        // input the output must be silence.
        if (p->setBusesLayout (layout (Set::disabled(), Set::stereo())))
        {
            p->prepareToPlay (48000.0, 256);
            juce::AudioBuffer<float> b (2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; block < 20; ++block)
            {
                fillInput (b, block * 256, 2);
                p->processBlock (b, midi);
            }
            require (b.getMagnitude (0, 256) == 0.0f, "a switched-off input does not give silence");
            p->releaseResources();
        }
        for (const auto& good : { layout (Set::mono(), Set::stereo()), layout (Set::stereo(), Set::stereo()) })
        {
            if (! monoOffered && good.getMainInputChannelSet() == Set::mono())
                continue;
            prepare (*p, good, 48000.0, 256);
            juce::AudioBuffer<float> b (2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; block < 40; ++block)
            {
                fillInput (b, block * 256, good.getMainInputChannelSet().size());
                if (good.getMainInputChannelSet().size() == 1)
                    b.clear (1, 0, 256);
                p->processBlock (b, midi);
            }
            require (allFinite (b, 256) && b.getMagnitude (0, 0, 256) > 1.0e-4f && b.getMagnitude (1, 0, 256) > 1.0e-4f,
                     "a " + good.getMainInputChannelSet().getDescription() + " input does not sound on both outputs");
            p->releaseResources();
        }
    }

    void ratesAndBlocks()
    {
        // JUCE 7.0.5's VST3 wrapper copies a block into scratch memory sized to the prepared block,
        // so a VST3 host that sends more corrupts the heap before the plug-in sees it; VST3 forbids
        // such hosts, so larger blocks are only sent through LV2.
        const bool largerBlocksSurvive = formatName == "LV2";
        auto p = open();
        juce::Random random (11);
        for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            for (const int prepared : { 1, 64, 512, 4096 })
            {
                prepare (*p, layout (Set::stereo(), Set::stereo()), rate, prepared);
                juce::AudioBuffer<float> b (2, 8192);
                juce::MidiBuffer midi;
                juce::int64 position = 0;
                for (int call = 0; call < 24; ++call)
                {
                    // Smaller, equal and larger than prepared, varying per call.
                    const int larger = largerBlocksSurvive ? prepared * 2 : prepared;
                    const int n = juce::jlimit (1, 4096, call % 3 == 0 ? larger : 1 + random.nextInt (juce::jmax (1, prepared)));
                    b.setSize (2, n, false, false, true);
                    fillInput (b, position, 2);
                    p->processBlock (b, midi);
                    require (allFinite (b, n), "the output is not finite at " + juce::String (rate) + " Hz, block "
                                                   + juce::String (n) + " of " + juce::String (prepared));
                    position += n;
                }
                p->releaseResources();
            }
    }

    void automation()
    {
        auto p = open();
        prepare (*p, layout (Set::stereo(), Set::stereo()), 48000.0, 128);
        std::atomic<bool> stop { false };
        std::thread automator ([&]
        {
            juce::Random random (5);
            while (! stop.load())
            {
                for (auto* param : p->getParameters())
                    param->setValue (random.nextFloat());
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
        juce::AudioBuffer<float> b (2, 128);
        juce::MidiBuffer midi;
        bool finite = true;
        for (int block = 0; block < 1500; ++block)
        {
            fillInput (b, block * 128, 2);
            p->processBlock (b, midi);
            finite = finite && allFinite (b, 128);
        }
        stop.store (true);
        automator.join();
        require (finite, "the output is not finite under automation");
        p->releaseResources();
    }

    static juce::AudioBuffer<float> render (juce::AudioProcessor& p, int blocks, int block = 256,
                                            const std::function<void()>& afterPrepare = {})
    {
        prepare (p, layout (Set::stereo(), Set::stereo()), 48000.0, block);
        if (afterPrepare)
            afterPrepare();
        juce::AudioBuffer<float> all (2, blocks * block), b (2, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            fillInput (b, i * block, 2);
            p.processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                all.copyFrom (ch, i * block, b, ch, 0, block);
        }
        p.releaseResources();
        return all;
    }

    static bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offsetB = 0)
    {
        const int n = juce::jmin (a.getNumSamples(), b.getNumSamples() - offsetB);
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch, offsetB), sizeof (float) * (size_t) n) != 0)
                return false;
        return n > 0;
    }

    void stateRoundTrip()
    {
        // A VST3 host hands program and parameter changes over with the next blocks.
        auto a = open();
        a->setCurrentProgram (9);
        render (*a, 4);
        applySettings (*a);
        render (*a, 4);
        juce::MemoryBlock state;
        a->getStateInformation (state);
        require (state.getSize() > 0, "the state is empty");

        auto b = open();
        b->setStateInformation (state.getData(), (int) state.getSize());
        // LV2 has no program list of its own to ask.
        require (formatName == "LV2" || b->getCurrentProgram() == 9, "the restored program is " + juce::String (b->getCurrentProgram()));
        const auto fromA = render (*a, 200), fromB = render (*b, 200);
        for (int i = 0; i < a->getParameters().size(); ++i)
            require (a->getParameters()[i]->getValue() == b->getParameters()[i]->getValue(),
                     "parameter " + a->getParameters()[i]->getName (64) + " differs after restore: "
                         + juce::String (a->getParameters()[i]->getValue()) + " and " + juce::String (b->getParameters()[i]->getValue()));
        require (identical (fromA, fromB), "the restored instance sounds different");
    }

    void programs()
    {
        auto p = open();
        require (p->getNumPrograms() == 15, "there are " + juce::String (p->getNumPrograms()) + " programs");
        for (int i = 0; i < p->getNumPrograms(); ++i)
        {
            p->setCurrentProgram (i);
            require (p->getCurrentProgram() == i, "program " + juce::String (i) + " was not selected");
            require (p->getProgramName (i).isNotEmpty(), "program " + juce::String (i) + " has no name");
        }
        // "Place / Left Ear" puts the source at -90 degrees; the sound shows it, whatever the
        // host's own view of the parameters. JUCE's LV2 host writes its own port values over a
        // program's, so through LV2 only the list is checked here.
        if (formatName == "LV2")
            return;
        const auto left = render (*p, 40, 256, [&] { p->setCurrentProgram (10); });
        const auto right = render (*p, 40, 256, [&] { p->setCurrentProgram (11); }); // "Place / Right Ear"
        const int tail = 20 * 256;
        require (left.getRMSLevel (0, tail, 5120) > 1.4f * left.getRMSLevel (1, tail, 5120),
                 "Left Ear is not louder on the left (" + juce::String (left.getRMSLevel (0, tail, 5120)) + " and "
                     + juce::String (left.getRMSLevel (1, tail, 5120)) + ")");
        require (right.getRMSLevel (1, tail, 5120) > 1.4f * right.getRMSLevel (0, tail, 5120),
                 "Right Ear is not louder on the right");
    }

    // Audio with MIDI controllers on a thread of its own, and a host thread selecting programs and
    // saving and restoring the state, as hosts do around the message thread. The message thread
    // keeps dispatching until both have stopped: JUCE's VST3 host takes the message manager's
    // lock for every state call, so a message thread blocked in join() would never let the host
    // thread's call finish.
    class BusyHost
    {
    public:
        explicit BusyHost (juce::AudioProcessor& processor) : p (processor)
        {
            audio = std::thread ([this] { playAudio(); });
            host = std::thread ([this] { callState(); });
        }

        ~BusyHost() { finish(); }

        void dispatchUntil (int minimumBlocks, int minimumCalls)
        {
            while (blocks.load() < minimumBlocks || calls.load() < minimumCalls)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        void finish()
        {
            stop.store (true);
            while (running.load() > 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            if (audio.joinable())
                audio.join();
            if (host.joinable())
                host.join();
        }

        bool soundedFinite() const { return finite.load(); }
        int stateCalls() const { return calls.load(); }

    private:
        void playAudio()
        {
            juce::AudioBuffer<float> b (2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; ! stop.load(); ++block)
            {
                fillInput (b, block * 256, 2);
                midi.clear();
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 0);
                p.processBlock (b, midi);
                if (! allFinite (b, 256))
                    finite.store (false);
                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
            running.fetch_sub (1);
        }

        void callState()
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                p.setCurrentProgram (i % 15);
                juce::MemoryBlock state;
                p.getStateInformation (state);
                p.setStateInformation (state.getData(), (int) state.getSize());
                calls.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            running.fetch_sub (1);
        }

        juce::AudioProcessor& p;
        std::atomic<bool> stop { false }, finite { true };
        std::atomic<int> blocks { 0 }, calls { 0 }, running { 2 };
        std::thread audio, host;
    };

    // Edits the plug-in's own state inside a host's saved state. Both hosts keep it as JUCE's
    // base64 text (the VST3 host in its component element, the LV2 host in the state's string),
    // starting with the framework's XML envelope; whatever follows the envelope is kept.
    juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit) const
    {
        std::unique_ptr<juce::XmlElement> vst3;
        juce::XmlElement* component = nullptr;
        juce::String lv2, base64;
        int from = 0, to = 0;
        if (formatName == "VST3")
        {
            vst3 = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            component = vst3 != nullptr ? vst3->getChildByName ("IComponent") : nullptr;
            require (component != nullptr, "the VST3 host's state holds no component state");
            base64 = component->getAllSubText().trim();
        }
        else
        {
            lv2 = hostState.toString();
            from = lv2.indexOf (lv2.indexOf ("StateString>"), "\"") + 1;
            to = lv2.indexOf (from, "\"");
            require (from > 0 && to > from, "the LV2 host's state holds no plug-in state");
            base64 = lv2.substring (from, to);
        }
        juce::MemoryBlock inner;
        require (inner.fromBase64Encoding (base64) && inner.getSize() > 9, "the plug-in's state is not JUCE's base64");
        auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
        require (xml != nullptr, "the plug-in's state holds no XML");
        edit (*xml);
        const auto envelope = 9 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (inner.getData(), 4));
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        if (envelope < inner.getSize())
            edited.append (juce::addBytesToPointer (inner.getData(), envelope), inner.getSize() - envelope);

        juce::MemoryBlock result;
        if (vst3 != nullptr)
        {
            component->deleteAllTextElements();
            component->addTextElement (edited.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*vst3, result);
        }
        else
        {
            const auto text = lv2.substring (0, from) + edited.toBase64Encoding() + lv2.substring (to);
            result.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        return result;
    }

    // The plug-in's stored value of one parameter, in its own units.
    double storedValue (juce::AudioProcessor& p, const juce::String& id) const
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        double value = std::nan ("");
        withPluginState (state, [&] (juce::XmlElement& xml)
        {
            if (auto* param = xml.getChildByAttribute ("id", id))
                value = param->getDoubleAttribute ("value", std::nan (""));
        });
        return value;
    }

    // Maps controller 7 on channel 1 to MIX, as the editor's MIDI learn does, and checks that the
    // controller then moves it; the busy host's controller traffic then drives a learned parameter.
    void learnMix (juce::AudioProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        const auto learned = withPluginState (state, [] (juce::XmlElement& xml)
        {
            xml.deleteAllChildElementsWithTagName ("MIDI_MAPPINGS");
            auto* map = xml.createNewChildElement ("MIDI_MAPPINGS")->createNewChildElement ("MAP");
            map->setAttribute ("cc", 7);
            map->setAttribute ("ch", 1);
            map->setAttribute ("param", "mix");
        });
        p.setStateInformation (learned.getData(), (int) learned.getSize());
        juce::AudioBuffer<float> b (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 0);
        for (int i = 0; i < 40 && storedValue (p, "mix") != 0.0; ++i)
        {
            fillInput (b, i * 256, 2);
            p.processBlock (b, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
        require (storedValue (p, "mix") == 0.0, "a learned controller does not move MIX (it stays at "
                                                    + juce::String (storedValue (p, "mix")) + ")");
    }

    void hostThreads()
    {
        auto p = open();
        prepare (*p, layout (Set::stereo(), Set::stereo()), 48000.0, 256);
        learnMix (*p);
        BusyHost busy (*p);
        busy.dispatchUntil (2000, 20);
        busy.finish();
        require (busy.soundedFinite(), "the output is not finite while a host thread restores states");
        p->releaseResources();
    }

    void editorWhileAudio()
    {
        // The plug-in's own editor (built with the tests' hooks) writes the probe file from its
        // timer: that shows it opened inside the host's window and runs, not just the host's frame.
        const auto probe = juce::File (juce::SystemStats::getEnvironmentVariable ("AUROLEN_EDITOR_PROBE", {}));
        auto p = open();
        prepare (*p, layout (Set::stereo(), Set::stereo()), 48000.0, 256);
        learnMix (*p);
        BusyHost busy (*p);
        for (int i = 0; i < 5; ++i)
        {
            probe.deleteFile();
            std::unique_ptr<juce::AudioProcessorEditor> view (p->createEditorIfNeeded());
            require (view != nullptr, "the plug-in has no editor");
            view->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            view->setVisible (true);
            for (int wait = 0; wait < 40 && ! probe.loadFileAsString().contains ("editor="); ++wait)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            require (view->isShowing() && view->getWidth() > 0 && view->getHeight() > 0, "the editor is not showing");
            require (probe.loadFileAsString().contains ("editor="), "the plug-in's own editor never ran");
            p->editorBeingDeleted (view.get());
            view.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
        busy.dispatchUntil (0, 10);
        busy.finish();
        require (busy.soundedFinite(), "the output is not finite while the editor opens and closes");
        p->releaseResources();
    }

    void equalsRenderer()
    {
        const auto folder = juce::File::createTempFile ("aurolen-harness");
        require (folder.createDirectory().wasOk(), "no scratch folder");
        const auto in = folder.getChildFile ("in.wav"), out = folder.getChildFile ("out.wav");
        constexpr int length = 48000, block = 512;
        juce::AudioBuffer<float> input (2, length);
        fillInput (input, 0, 2);
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (in), 48000.0, 2, 32, {}, 0));
            require (writer != nullptr && writer->writeFromAudioSampleBuffer (input, 0, length), "the input was not written");
        }
        juce::ChildProcess tool;
        require (tool.start (juce::StringArray { renderTool.getFullPathName(), in.getFullPathName(), out.getFullPathName(),
                                                  "--float", "--block-size", juce::String (block),
                                                  "--direction", "90", "--height", "25", "--orbit", "Off", "--room", "50",
                                                  "--focus", "75", "--mix", "75", "--input", "-6", "--output", "6" }),
                 "aurolen-render did not start");
        const auto said = tool.readAllProcessOutput();
        require (tool.getExitCode() == 0, "aurolen-render failed: " + said);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
        require (reader != nullptr, "aurolen-render's output cannot be read");
        juce::AudioBuffer<float> rendered (2, (int) reader->lengthInSamples);
        reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);

        // The settings reach the plug-in with the first blocks; preparing again then starts the
        // engine settled on them, as the renderer's does.
        auto p = open (48000.0, block);
        applySettings (*p);
        render (*p, 4, block);
        prepare (*p, layout (Set::stereo(), Set::stereo()), 48000.0, block);
        const int latency = p->getLatencySamples();
        juce::AudioBuffer<float> ours (2, length + latency + block), b (2, block);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < ours.getNumSamples() - block; pos += block)
        {
            b.clear();
            for (int ch = 0; ch < 2; ++ch)
                if (pos < length)
                    b.copyFrom (ch, 0, input, ch, pos, juce::jmin (block, length - pos));
            p->processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                ours.copyFrom (ch, pos, b, ch, 0, block);
        }
        folder.deleteRecursively();
        juce::AudioBuffer<float> aligned (2, length);
        for (int ch = 0; ch < 2; ++ch)
            aligned.copyFrom (ch, 0, ours, ch, latency, length);
        require (rendered.getNumSamples() >= length, "aurolen-render wrote too little");
        float worst = 0.0f;
        int first = -1;
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float d = std::abs (aligned.getSample (ch, i) - rendered.getSample (ch, i));
                if (d > 0.0f && first < 0)
                    first = i;
                worst = juce::jmax (worst, d);
            }
        require (identical (aligned, rendered), "the output differs from aurolen-render's from sample " + juce::String (first)
                                                     + " on, by up to " + juce::String (worst));
    }

    juce::String formatName, path;
    juce::File renderTool;
    bool editor = false;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

int runHarness (const juce::StringArray& args)
{
    const auto format = args[0], plugin = args[1];
    if ((format != "VST3" && format != "LV2") || plugin.isEmpty())
    {
        std::fprintf (stderr, "usage: aurolen-host-harness VST3|LV2 BUNDLE [--render AUROLEN-RENDER] [--editor]\n"
                              "  --editor: only the checks that open the editor (they need a display)\n");
        return 2;
    }
    const auto renderAt = args.indexOf ("--render");
    const juce::File renderer = renderAt > 0 ? juce::File (args[renderAt + 1]) : juce::File();
    // A VST3 bundle may be named by any folder inside it.
    auto bundle = juce::File (plugin);
    if (format == "VST3")
        while (! bundle.hasFileExtension ("vst3") && bundle.getParentDirectory() != bundle)
            bundle = bundle.getParentDirectory();
    // Set before any thread starts, for the plug-in's editor to find.
    const auto probe = juce::File::createTempFile ("aurolen-editor-probe");
    if (args.contains ("--editor"))
        setenv ("AUROLEN_EDITOR_PROBE", probe.getFullPathName().toRawUTF8(), 1);
    const juce::ScopeGuard removeProbe { [&] { probe.deleteFile(); } };
    try
    {
        Harness (format, bundle.getFullPathName(), renderer, args.contains ("--editor")).run();
    }
    catch (const Failure& f)
    {
        std::fprintf (stderr, "%s: FAILED: %s\n", format.toRawUTF8(), f.sentence.toRawUTF8());
        return 1;
    }
    return 0;
}

// The harness runs as an application, as real hosts do: JUCE then sets up Xlib for threads and
// installs its X error handler. Without one, Xlib's default handler ends the process at the
// first X error, and JUCE 7.0.5 makes one whenever it creates a window on a display where no
// window manager has made the WM_PROTOCOLS atom (a bare Xvfb): it sets that property with atom 0.
class HarnessApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "aurolen-host-harness"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (runHarness (getCommandLineParameterArray()));
        quit();
    }
    void shutdown() override {}
};
} // namespace

int main (int argc, char* argv[])
{
    // The checks without the editor use no display. JUCE (ours and the plug-in's copy) falls back
    // to :0 when DISPLAY is unset, and when a server there goes away (another test's Xvfb), Xlib
    // ends the process from the plug-in's message thread while audio runs. A name that cannot
    // be parsed opens nothing.
    if (std::find_if (argv, argv + argc, [] (const char* a) { return std::strcmp (a, "--editor") == 0; }) == argv + argc)
        setenv ("DISPLAY", ":no-display", 1);
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new HarnessApplication(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
