/*
 * Tests the undo history inside BNRLProcessor by driving the processor through the
 * StateTestSupport helpers: gesture drags, gesture-free automation, program changes, user presets,
 * resets and work on another thread. Each test then checks the undo and redo stacks and the values
 * that undo and redo bring back. Every test gets a fresh processor, so the stacks start empty and
 * the parameters start at their defaults. Together the tests fix the rules: one step per gesture
 * or preset operation, at most 128 undo steps, no steps off the message thread or while suspended,
 * and no redo after any change.
 */
#include "StateTestSupport.h"
#include <gtest/gtest.h>
#include <thread>

using namespace statetest;

namespace
{
// history is bound from processor in its initialiser, so it must stay declared after processor;
// declared first, it would bind to an unconstructed object.
struct UndoHistoryTest : ::testing::Test
{
    BNRLProcessor processor;
    bnrl::UndoHistory& history = processor.history;
};
} // namespace

TEST_F (UndoHistoryTest, OneDragIsOneUndoStepAndUndoRestoresTheValueBeforeIt)
{
    const float before = normalised (processor, "direction");
    drag (processor, "direction", 0.8f);

    // drag sends eight intermediate values inside one gesture, yet only one entry appears, so
    // steps follow gestures, not value changes.
    EXPECT_EQ (history.getStacks().undo.size(), 1u);
    ASSERT_TRUE (history.canUndo());
    history.undo();
    EXPECT_FLOAT_EQ (normalised (processor, "direction"), before);
    EXPECT_FALSE (history.canUndo());

    ASSERT_TRUE (history.canRedo());
    history.redo();
    EXPECT_FLOAT_EQ (normalised (processor, "direction"), 0.8f);
}

TEST_F (UndoHistoryTest, ClicksWithoutMovementAddNoStepsAndUndoSkipsTheUnchangedEntry)
{
    const float before = normalised (processor, "room");
    drag (processor, "room", 0.6f);
    for (int click = 0; click < 3; ++click)
    {
        auto& room = param (processor, "room");
        room.beginChangeGesture();
        room.endChangeGesture();
    }
    // The first click records the dragged settings; the others equal it.
    EXPECT_EQ (history.getStacks().undo.size(), 2u);
    EXPECT_EQ (history.firstDifferentFromNow(), 0);

    // A single undo reaches the value from before the drag, although the newest entry equals the
    // current settings.
    history.undo();
    EXPECT_FLOAT_EQ (normalised (processor, "room"), before);
}

TEST_F (UndoHistoryTest, TheOldestStepIsDroppedBeyondTheCapacity)
{
    std::vector<float> recorded;
    // There are 129 drags against a capacity of 128. The assertion runs on every pass, so the cap
    // must hold throughout and not only at the end. Targets step/200 run from 0.005 to 0.645 and
    // differ each time, so every drag changes the value. recorded[k] holds the value before drag
    // k+1.
    for (int step = 1; step <= 129; ++step)
    {
        recorded.push_back (normalised (processor, "direction"));
        drag (processor, "direction", (float) step / 200.0f);
        ASSERT_LE (history.getStacks().undo.size(), 128u);
    }
    EXPECT_EQ (history.getStacks().undo.size(), 128u);

    int undos = 0;
    while (history.canUndo())
    {
        history.undo();
        ++undos;
    }
    EXPECT_EQ (undos, 128);
    // The settings before the first drag are gone; the oldest kept is the one before the second.
    EXPECT_FLOAT_EQ (normalised (processor, "direction"), recorded[1]);
}

TEST_F (UndoHistoryTest, UndoAcrossPresetChangesRestoresTheProgramAndThePresetName)
{
    // Two program changes make two steps. Program 9 sets direction to 70 and program 7 to 180, as
    // the expectations show.
    processor.setCurrentProgram (7);
    processor.setCurrentProgram (9);
    EXPECT_NEAR (real (processor, "direction"), 70.0f, 1.0e-4f);

    history.undo();
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_NEAR (real (processor, "direction"), 180.0f, 1.0e-4f);

    juce::XmlElement preset ("Aurolen");
    auto* room = preset.createNewChildElement ("PARAM");
    room->setAttribute ("id", "room");
    room->setAttribute ("value", 0.9);
    // The preset sets only room, and loading it under a name is its own step: one undo restores
    // the name and 0.9, a second leaves the name empty and returns to program 7.
    ASSERT_TRUE (processor.loadUserPresetState (preset, "Lead"));
    processor.setCurrentProgram (3);
    EXPECT_TRUE (processor.userPresetName.isEmpty());

    history.undo();
    EXPECT_EQ (processor.userPresetName, "Lead");
    EXPECT_FLOAT_EQ (real (processor, "room"), 0.9f);

    history.undo();
    EXPECT_TRUE (processor.userPresetName.isEmpty());
    EXPECT_EQ (processor.getCurrentProgram(), 7);

    history.redo();
    EXPECT_EQ (processor.userPresetName, "Lead");
}

TEST_F (UndoHistoryTest, PresetOperationsAreOneStepEachAndResetIsUndoable)
{
    processor.setCurrentProgram (14); // changes FOCUS and ORBIT
    EXPECT_EQ (history.getStacks().undo.size(), 1u);
    processor.resetToDefaults();
    EXPECT_EQ (history.getStacks().undo.size(), 2u);
    // The reset sets focus to 1.0; undo brings back program 14's 0.0 together with the program
    // index.
    EXPECT_FLOAT_EQ (real (processor, "focus"), 1.0f);

    history.undo();
    EXPECT_FLOAT_EQ (real (processor, "focus"), 0.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 14);
}

TEST_F (UndoHistoryTest, AutomationIsNotRecordedButUndoOverridesIt)
{
    const float before = normalised (processor, "room");
    drag (processor, "room", 0.6f);
    // Neither automation call adds a step. Undo still sets mix back to its pre-drag 1.0, because
    // restoring a step replaces every parameter, not only the dragged one.
    automate (processor, "room", 0.9f);
    automate (processor, "mix", 0.3f);
    EXPECT_EQ (history.getStacks().undo.size(), 1u);

    history.undo();
    EXPECT_FLOAT_EQ (normalised (processor, "room"), before);
    EXPECT_FLOAT_EQ (normalised (processor, "mix"), 1.0f);
}

TEST_F (UndoHistoryTest, GesturesFromAnotherThreadTakeNoCheckpoint)
{
    // The gesture and the program change come from a plain std::thread, not the message thread;
    // the program still changes to 7, but no step is recorded.
    std::thread host ([this]
    {
        auto& room = param (processor, "room");
        room.beginChangeGesture();
        room.setValueNotifyingHost (0.7f);
        room.endChangeGesture();
        processor.setCurrentProgram (7);
    });
    host.join();
    EXPECT_TRUE (history.getStacks().undo.empty());
    EXPECT_EQ (processor.getCurrentProgram(), 7);
}

TEST_F (UndoHistoryTest, AnyChangeAfterUndoMakesRedoImpossible)
{
    drag (processor, "height", 0.9f);
    history.undo();
    ASSERT_TRUE (history.canRedo());

    // Automation without a gesture still clears redo. The redo call that follows does nothing, so
    // mix keeps 0.5.
    automate (processor, "mix", 0.5f);
    EXPECT_FALSE (history.canRedo());
    history.redo();
    EXPECT_FLOAT_EQ (normalised (processor, "mix"), 0.5f);
    EXPECT_TRUE (history.getStacks().redo.empty());
}

TEST_F (UndoHistoryTest, SuspendedCheckpointsAndClear)
{
    {
        // The suspension lasts only for this block; drags after it record steps again.
        const bnrl::UndoHistory::ScopedSuspend quiet (history);
        drag (processor, "room", 0.1f);
    }
    EXPECT_TRUE (history.getStacks().undo.empty());

    drag (processor, "room", 0.2f);
    history.undo();
    // Undo has just left a redo entry, so clear must empty the undo stack, the redo stack and the
    // baseline.
    history.clear();
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.getStacks().baseline.hasValues());
}

TEST (SnapshotEquality, ComparesLengthValuesAndTagAndNaNNeverEquals)
{
    // A Snapshot holds a value list and a tag. Equality needs equal length, equal values and an
    // equal tag, and a NaN value makes a snapshot unequal even to itself.
    const bnrl::Snapshot a { { 0.1f, 0.2f }, "program:1" };
    EXPECT_EQ (a, (bnrl::Snapshot { { 0.1f, 0.2f }, "program:1" }));
    EXPECT_NE (a, (bnrl::Snapshot { { 0.1f, 0.2f }, "program:2" }));
    EXPECT_NE (a, (bnrl::Snapshot { { 0.1f }, "program:1" }));
    EXPECT_NE (a, (bnrl::Snapshot { { 0.1f, 0.3f }, "program:1" }));
    const bnrl::Snapshot withNaN { { std::numeric_limits<float>::quiet_NaN() }, {} };
    EXPECT_NE (withNaN, withNaN);
}
