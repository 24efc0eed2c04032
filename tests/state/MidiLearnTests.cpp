/*
 * Tests MIDI learn: capturing a controller, binding it to a parameter, and driving parameters from
 * controller messages. `block` runs the processor on a buffer and then calls
 * `MidiLearnTestAccess::tick`, so values queued during audio processing show up in the parameters
 * afterwards. The tests cover value mapping for continuous, switch and stepped parameters, and
 * learn state transitions. They also cover mappings in plugin state versus preset files, damaged
 * saved mappings, queue overflow, and the absence of allocation in `processMidi`.
 */
#include "support/AllocationWatch.h"
#include "support/MidiLearnTestAccess.h"
#include "StateTestSupport.h"
#include "presets/PresetFile.h"
#include <gtest/gtest.h>

using namespace statetest;

namespace
{
// Each message gets its own sample position (0, 1, 2, …) so the buffer keeps them in order.
juce::MidiBuffer controllers (std::initializer_list<std::array<int, 3>> messages) // channel, cc, value
{
    juce::MidiBuffer buffer;
    int position = 0;
    for (const auto& m : messages)
        buffer.addEvent (juce::MidiMessage::controllerEvent (m[0], m[1], m[2]), position++);
    return buffer;
}

// Counts host notifications of one parameter.
struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters in the destructor, so the counter must not outlive
    // the parameter it watches.
    explicit NotificationCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~NotificationCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }
    juce::AudioProcessorParameter& parameter;
    int changes = 0, gestures = 0;
};

struct MidiLearnTest : ::testing::Test
{
    BNRLProcessor processor;
    MidiLearnManager& midi = processor.midiLearn;
    juce::AudioBuffer<float> audio { 2, 64 };

    // The processor is prepared before any block is processed.
    MidiLearnTest() { processor.prepareToPlay (48000.0, 64); }

    // Runs one audio block with these MIDI messages, then one timer tick.
    void block (const juce::MidiBuffer& buffer)
    {
        // `processBlock` takes a non-const buffer, so it gets a copy and the caller's buffer stays
        // reusable.
        juce::MidiBuffer copy (buffer);
        audio.clear();
        processor.processBlock (audio, copy);
        MidiLearnTestAccess::tick (midi);
    }

    void learn (int channel, int cc, const char* paramID)
    {
        // The learn sequence is `startLearn`, then one controller message giving `Captured`, then
        // `completeLearn` giving `Learned`. The value 10 is not applied while listening.
        midi.startLearn();
        block (controllers ({ { channel, cc, 10 } }));
        ASSERT_EQ (midi.getState(), MidiLearnManager::Captured);
        midi.completeLearn (paramID);
        ASSERT_EQ (midi.getState(), MidiLearnManager::Learned);
    }

    void send (int channel, int cc, int value) { block (controllers ({ { channel, cc, value } })); }
};
} // namespace

TEST_F (MidiLearnTest, ControllerValuesMapOntoTheNormalisedRange)
{
    learn (1, 20, "room");
    learn (1, 21, "sync");
    learn (1, 22, "orbit");

    struct Case { int cc, value; const char* id; float expectedReal; };
    // The controller value maps to value/127 of the normalised range. "sync" acts as a switch, so
    // 63 is off and 64 is on. "orbit" is stepped from 0 to 6 and rounds to the nearest step: 64
    // gives 64/127·6 ≈ 3.02, so 3, and 11 gives ≈ 0.52, so 1.
    const Case cases[] = {
        { 20, 0, "room", 0.0f },   { 20, 127, "room", 1.0f }, { 20, 64, "room", 64.0f / 127.0f },
        { 21, 63, "sync", 0.0f },  { 21, 64, "sync", 1.0f },  { 21, 0, "sync", 0.0f },
        { 22, 0, "orbit", 0.0f },  { 22, 127, "orbit", 6.0f }, { 22, 64, "orbit", 3.0f },
        { 22, 11, "orbit", 1.0f },
    };
    for (const auto& c : cases)
    {
        send (1, c.cc, c.value);
        EXPECT_NEAR (real (processor, c.id), c.expectedReal, 1.0e-6f) << c.id << " " << c.value;
    }
    EXPECT_FLOAT_EQ (normalised (processor, "room"), 64.0f / 127.0f);
    EXPECT_TRUE (processor.history.getStacks().undo.empty()); // controller moves are not undo steps
}

TEST_F (MidiLearnTest, LearningMovesAControllerAndReplacesAParametersController)
{
    learn (1, 7, "room");
    // Learning a controller that is already bound moves it to the new parameter. Room keeps its
    // 0.25 from before and has no mapping left.
    learn (1, 7, "mix");
    send (1, 7, 0);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 0.0f);
    EXPECT_FLOAT_EQ (real (processor, "room"), 0.25f);
    int cc = -1, channel = -1;
    EXPECT_FALSE (midi.getMappingFor ("room", cc, channel));

    // A parameter holds one controller, so binding mix to channel 3, controller 9 drops its
    // channel 1, controller 7 binding. Exactly one mapping remains.
    learn (3, 9, "mix");
    send (1, 7, 127);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 0.0f);
    send (3, 9, 127);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 1.0f);
    ASSERT_TRUE (midi.getMappingFor ("mix", cc, channel));
    EXPECT_EQ (cc, 9);
    EXPECT_EQ (channel, 3);
    EXPECT_EQ (midi.getMappings().size(), 1u);
}

TEST_F (MidiLearnTest, TheSameControllerOnTwoChannelsDrivesTwoParameters)
{
    learn (1, 7, "room");
    learn (2, 7, "focus");
    // A mapping is keyed by channel and controller together, so controller 7 on two channels
    // drives two parameters in one block.
    block (controllers ({ { 1, 7, 127 }, { 2, 7, 0 } }));
    EXPECT_FLOAT_EQ (real (processor, "room"), 1.0f);
    EXPECT_FLOAT_EQ (real (processor, "focus"), 0.0f);
}

TEST_F (MidiLearnTest, ListeningIgnoresMappedControllersAndCapturesTheFirstOne)
{
    learn (1, 7, "room");
    int stateChanges = 0;
    midi.onStateChange = [&] { ++stateChanges; };

    midi.startLearn();
    // While listening, the mapped controller is captured and not applied, so room stays at 0.25.
    // The later message in the same block is ignored because only the first one is captured.
    block (controllers ({ { 1, 7, 127 }, { 5, 30, 1 } }));
    EXPECT_FLOAT_EQ (real (processor, "room"), 0.25f);
    EXPECT_EQ (midi.getState(), MidiLearnManager::Captured);
    EXPECT_EQ (midi.getLearnedCC(), 7);
    EXPECT_EQ (midi.getLearnedChannel(), 1);
    // Two state changes: one for starting to listen and one for the capture.
    EXPECT_EQ (stateChanges, 2);

    // An empty parameter ID does not complete learning. `completeLearn` outside `Captured` does
    // nothing, so "mix" gets no mapping here.
    midi.completeLearn ({});
    EXPECT_EQ (midi.getState(), MidiLearnManager::Captured);
    midi.cancel();
    EXPECT_EQ (midi.getState(), MidiLearnManager::Idle);
    midi.completeLearn ("mix");
    EXPECT_EQ (midi.getState(), MidiLearnManager::Idle);

    send (1, 7, 127);
    EXPECT_FLOAT_EQ (real (processor, "room"), 1.0f);
}

TEST_F (MidiLearnTest, ForgettingAndClearingMappings)
{
    learn (1, 7, "room");
    learn (1, 8, "mix");
    midi.removeMapping ("room");
    send (1, 7, 127);
    EXPECT_FLOAT_EQ (real (processor, "room"), 0.25f);
    midi.clearAllMappings();
    send (1, 8, 0);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 1.0f);
    auto xml = stateXml (processor);
    // The mappings element is still written when empty.
    ASSERT_NE (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);
    EXPECT_EQ (xml->getChildByName ("MIDI_MAPPINGS")->getNumChildElements(), 0);
}

TEST_F (MidiLearnTest, MappingsSurviveAStateRoundTripAndNeverEnterPresetFiles)
{
    learn (1, 7, "room");
    learn (16, 127, "direction");
    const auto saved = saveState (processor);

    auto xml = stateXml (processor);
    // Child 1 is the second mapping learned. The attributes are expected in the order cc, ch,
    // param.
    auto* map = xml->getChildByName ("MIDI_MAPPINGS")->getChildElement (1);
    ASSERT_NE (map, nullptr);
    EXPECT_EQ (map->getAttributeName (0), "cc");
    EXPECT_EQ (map->getAttributeName (1), "ch");
    EXPECT_EQ (map->getAttributeName (2), "param");
    EXPECT_EQ (map->getStringAttribute ("param"), "direction");

    BNRLProcessor reopened;
    reopened.prepareToPlay (48000.0, 64);
    restoreState (reopened, saved);
    ASSERT_EQ (reopened.midiLearn.getMappings().size(), 2u);
    // Channel 16, controller 127 at value 0 drives direction to its minimum, −180.
    juce::MidiBuffer buffer = controllers ({ { 16, 127, 0 } });
    reopened.processBlock (audio, buffer);
    MidiLearnTestAccess::tick (reopened.midiLearn);
    EXPECT_FLOAT_EQ (real (reopened, "direction"), -180.0f);

    TempFolder temp;
    const auto outcome = processor.saveUserPreset (temp["Lead"]);
    ASSERT_TRUE (outcome.ok);
    EXPECT_FALSE (outcome.file.loadFileAsString().contains ("MIDI"));
    // Loading a preset leaves the current mappings as they are. The preset holds none, so the
    // mapping learned after saving survives.
    midi.clearAllMappings();
    learn (2, 2, "mix");
    ASSERT_TRUE (processor.loadUserPreset (outcome.file).ok);
    ASSERT_EQ (midi.getMappings().size(), 1u);
    EXPECT_EQ (midi.getMappings()[0].paramID, "mix");
}

TEST_F (MidiLearnTest, DamagedMappingsStayListedButInert)
{
    // Every mapping here is damaged except the `OTHER` element on channel 1, controller 12. The
    // damage covers channel 17, controller 200, an unknown parameter, a missing or overflowing cc
    // or ch (stored as -1) and a missing param. All eight are kept as listed and written back.
    restoreXml (processor, "<Aurolen><MIDI_MAPPINGS>"
                           "<MAP cc=\"7\" ch=\"17\" param=\"room\"/><MAP cc=\"200\" ch=\"1\" param=\"mix\"/>"
                           "<MAP cc=\"9\" ch=\"1\" param=\"nothing\"/><MAP ch=\"1\" param=\"focus\"/>"
                           "<MAP cc=\"10\" param=\"focus\"/><MAP cc=\"11\" ch=\"1\"/>"
                           "<OTHER cc=\"12\" ch=\"1\" param=\"height\"/>"
                           "<MAP cc=\"99999999999999999999\" ch=\"1\" param=\"output\"/>"
                           "</MIDI_MAPPINGS></Aurolen>");
    const auto& mappings = midi.getMappings();
    ASSERT_EQ (mappings.size(), 8u);
    EXPECT_EQ (mappings[0].channel, 17);
    EXPECT_EQ (mappings[1].cc, 200);
    EXPECT_EQ (mappings[3].cc, -1);
    EXPECT_EQ (mappings[4].channel, -1);
    EXPECT_TRUE (mappings[5].paramID.isEmpty());
    EXPECT_EQ (mappings[7].cc, -1);

    // Every controller on every channel: only the one valid mapping (any element name) acts.
    const auto before = processor.history.capture();
    // Sends every controller on every channel except the one valid mapping. The captured history
    // must not change.
    for (int channel = 1; channel <= 16; ++channel)
    {
        juce::MidiBuffer buffer;
        for (int cc = 0; cc < 128; ++cc)
            if (! (channel == 1 && cc == 12))
                buffer.addEvent (juce::MidiMessage::controllerEvent (channel, cc, 100), cc);
        block (buffer);
    }
    EXPECT_EQ (processor.history.capture(), before);
    send (1, 12, 127);
    // 127 drives height to its maximum, 90.
    EXPECT_FLOAT_EQ (real (processor, "height"), 90.0f);

    const auto xml = stateXml (processor);
    EXPECT_EQ (xml->getChildByName ("MIDI_MAPPINGS")->getNumChildElements(), 8);
}

TEST_F (MidiLearnTest, ABurstBeyondTheQueueDropsOnlyTheExcess)
{
    learn (1, 1, "room");
    NotificationCounter counter (param (processor, "room"));

    juce::MidiBuffer burst;
    // 600 changes in one block. Only 511 reach the parameter after the tick, so the queue holds
    // 511 and later ones are dropped. The last applied index is 510, value 510 % 128 = 126.
    for (int i = 0; i < 600; ++i)
        burst.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i);
    juce::MidiBuffer copy (burst);
    processor.processBlock (audio, copy);
    EXPECT_EQ (copy.getNumEvents(), 600); // the host's buffer is passed on unchanged
    MidiLearnTestAccess::tick (midi);

    EXPECT_EQ (counter.changes, 511);
    // Controller moves are applied without gesture begin/end notifications.
    EXPECT_EQ (counter.gestures, 0);
    EXPECT_FLOAT_EQ (normalised (processor, "room"), (float) (510 % 128) / 127.0f);

    send (1, 1, 3);
    EXPECT_EQ (counter.changes, 512);
    EXPECT_FLOAT_EQ (normalised (processor, "room"), 3.0f / 127.0f);
}

TEST_F (MidiLearnTest, ProcessMidiNeverAllocates)
{
    // Under a sanitizer the allocator cannot be counted, so the test is skipped.
    if (! AllocationWatch::counts())
        GTEST_SKIP() << "the sanitizer owns the allocator; the plain build counts";
    learn (1, 1, "room");
    juce::MidiBuffer mapped, unmapped;
    for (int i = 0; i < 700; ++i)
    {
        mapped.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i);
        unmapped.addEvent (juce::MidiMessage::controllerEvent (2 + i % 15, i % 128, 5), i);
        unmapped.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), i);
    }

    long allocations = 0;
    {
        const AllocationWatch count;
        // `processMidi` is called directly with no tick, so the mapped burst fills the queue past
        // capacity. The unmapped buffer adds other channels and note-ons.
        midi.processMidi (mapped);   // fills and overflows the queue
        midi.processMidi (unmapped);
        allocations = count.calls();
    }
    // The same buffers are run again in the listening state, which takes the capture path.
    midi.startLearn();
    {
        const AllocationWatch count;
        midi.processMidi (unmapped);
        midi.processMidi (mapped);
        allocations += count.calls();
    }
    EXPECT_EQ (allocations, 0);

    // The counter itself works: a vector allocates.
    const AllocationWatch count;
    std::vector<int> v (100);
    EXPECT_GE (count.calls(), 1);
}
