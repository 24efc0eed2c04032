/*
 * Runs the processor from three threads at once. An audio thread feeds noise and MIDI controllers
 * to processBlock, a host thread switches programs and saves and restores state, and the test
 * thread works the editor and MIDI learn. The worker threads stop on the shared stop flag and
 * count their rounds, and the main loop keeps going until 1.5 s have passed and both counts reach
 * 50. Afterwards the processor must hold sane values, each mapping must name an existing
 * parameter, and the last state must restore identically into a new instance.
 */
#include "EditorFixture.h"
#include "presets/Presets.h"
#include "support/EditorTestAccess.h"
#include "support/MidiLearnTestAccess.h"
#include "support/ProcessorChecks.h"

#include <atomic>
#include <thread>

// A host asks for and restores the state and selects programs from its own thread while audio with
// MIDI controllers runs and the user works the editor: learning, undo, compare, knob drags. Under
// ThreadSanitizer this must run without a report; in any build without a crash or a bad value.
TEST_F (EditorTest, HostThreadsStateAndProgramsWhileEditorMidiLearnAndAudioRun)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    auto& p = *processor;
    p.prepareToPlay (48000.0, 256);
    juce::MemoryBlock saved;
    // State taken before any thread starts; the host thread restores it on every third round.
    p.getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<int> audioBlocks { 0 }, hostCalls { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Fixed seed 7, so the same noise sequence between -0.1 and 0.1 is produced on every run.
        juce::Random random (7);
        for (int block = 0; ! stop.load(); ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
            midi.clear();
            // CC 7 on channel 1 at sample 0 and CC 10 to 13 on channel 2 at sample 100, with
            // changing values, so a pending learn always has a controller to capture.
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (2, 10 + block % 4, (block * 5) % 128), 100);
            p.processBlock (buffer, midi);
            audioBlocks.fetch_add (1);
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            p.setCurrentProgram (i % p.getNumPrograms());
            juce::MemoryBlock state;
            p.getStateInformation (state);
            // Two rounds in three restore the state just saved; the third restores the initial
            // one, so parameters jump while the editor runs.
            p.setStateInformation ((i % 3 == 0 ? saved : state).getData(), (int) (i % 3 == 0 ? saved : state).getSize());
            juce::ignoreUnused (p.getCurrentProgram(), p.getProgramName (i % 20));
            hostCalls.fetch_add (1);
        }
    });

    const char* ids[] = { "room", "mix", "direction", "height", "focus" };
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    // Runs for at least 1.5 s and until each thread has done 50 rounds, so a slow machine still
    // overlaps all three.
    for (int step = 0; juce::Time::getMillisecondCounter() < until || audioBlocks.load() < 50 || hostCalls.load() < 50; ++step)
    {
        // Eight actions in turn: learn and forget on changing controls, undo, redo, a compare slot
        // change, copy A to B, a knob gesture and a program change. Each step also ticks MIDI
        // learn and the editor and reads a mapping, as the message thread would.
        switch (step % 8)
        {
            case 0: in.learnChosen (ids[step % 5], 1); break;
            case 1: in.learnChosen (ids[(step + 2) % 5], 2); break;
            case 2: p.history.undo(); break;
            case 3: p.history.redo(); break;
            case 4: p.selectCompareSlot (step % 16 < 8 ? BNRLProcessor::B : BNRLProcessor::A); break;
            case 5: p.copyAToB(); break;
            case 6: BNRLPresets::setInGesture (*p.parameters.getParameter (ids[step % 5]), (float) (step % 10) / 10.0f); break;
            case 7: p.setCurrentProgram (step % p.getNumPrograms()); break;
        }
        MidiLearnTestAccess::tick (p.midiLearn);
        tick (*editor, 0.04);
        int cc = 0, channel = 0;
        p.midiLearn.getMappingFor ("room", cc, channel);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    stop.store (true);
    audio.join();
    host.join();
    // A last tick hands over any capture still pending from the audio thread.
    MidiLearnTestAccess::tick (p.midiLearn);

    expectProcessorSane (p);
    for (const auto& m : p.midiLearn.getMappings())
        EXPECT_NE (p.parameters.getParameter (m.paramID), nullptr) << m.paramID;

    // What the host saves last restores exactly into a fresh instance.
    juce::MemoryBlock last;
    p.getStateInformation (last);
    BNRLProcessor fresh;
    fresh.setStateInformation (last.getData(), (int) last.getSize());
    for (auto* id : BNRLParams::ids)
        EXPECT_EQ (fresh.parameters.getRawParameterValue (id)->load(), p.parameters.getRawParameterValue (id)->load()) << id;
    EXPECT_EQ (fresh.getCurrentProgram(), p.getCurrentProgram());
    EXPECT_EQ (fresh.midiLearn.getMappings().size(), p.midiLearn.getMappings().size());
}
