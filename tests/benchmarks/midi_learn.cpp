// Cost of the audio thread's MIDI learn scan per block, for mapped and unmapped controllers.
#include "plugin/PluginProcessor.h"
#include "support/MidiLearnTestAccess.h"
#include <benchmark/benchmark.h>

namespace
{
juce::MidiBuffer controllerBlock (int events, int channel)
{
    juce::MidiBuffer buffer;
    // Event i uses controller i % 10 and value i % 128 at sample position i; with 16 events,
    // controllers 0..9 and then 0..5 appear.
    for (int i = 0; i < events; ++i)
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, i % 10, i % 128), i);
    return buffer;
}

void scan (benchmark::State& state, int channel)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BNRLProcessor processor;
    auto& midi = processor.midiLearn;
    for (int cc = 0; cc < BNRLParams::count; ++cc) // CC 0..9 on channel 1 drive the ten parameters
    {
        // Each mapping is made as a user would make it: start learning, send one controller
        // message, let the message-thread side run, then bind it to the parameter's ID.
        midi.startLearn();
        juce::MidiBuffer one;
        one.addEvent (juce::MidiMessage::controllerEvent (1, cc, 0), 0);
        midi.processMidi (one);
        MidiLearnTestAccess::tick (midi);
        midi.completeLearn (BNRLParams::ids[cc]);
    }

    // On channel 1 every controller in the block matches a learned mapping; on channel 2 none of
    // them do.
    const auto block = controllerBlock ((int) state.range (0), channel);
    for (auto _ : state)
    {
        midi.processMidi (block);
        // Pending changes are applied outside the timed part, so only the audio-thread scan is
        // measured.
        state.PauseTiming();
        MidiLearnTestAccess::applyPending (midi); // message-thread work, not timed
        state.ResumeTiming();
    }
    // Items are MIDI events, one block's worth per iteration.
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
} // namespace

static void mappedControllers (benchmark::State& state) { scan (state, 1); }
static void unmappedControllers (benchmark::State& state) { scan (state, 2); }
BENCHMARK (mappedControllers)->Arg (16)->Arg (128);
BENCHMARK (unmappedControllers)->Arg (16)->Arg (128);

BENCHMARK_MAIN();
