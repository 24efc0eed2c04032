/*
 * Tests the editor's fixed 960 by 600 canvas and the widgets placed on it. It also tests how the
 * window scale is read, clamped, applied and saved, and how header keys, presets, shortcuts and
 * the refresh timer follow the processor. The scale passes from the stored windowScale property to
 * the editor size, then to the content transform and the look and feel's menu scale. A resize only
 * starts the saveSize timer, and the value is written when the timer fires after 500 ms. Canvas
 * coordinates stay unscaled whatever the window size.
 */
#include "EditorFixture.h"
#include "support/EditorTestAccess.h"

#include "editor/WindowSize.h"
#include "presets/Presets.h"

namespace
{
// Bounds are in parent coordinates, and the table test checks that each widget's parent is the
// content canvas, so they read as canvas positions at any window scale.
juce::Rectangle<int> inCanvas (juce::Component& c) { return c.getBounds(); }
} // namespace

TEST_F (EditorTest, EveryWidgetSitsAtItsPlaceOnTheCanvas)
{
    auto editor = openEditor();
    EditorTestAccess e (*editor);
    struct Row
    {
        juce::Component* widget;
        juce::Rectangle<int> bounds;
    };
    // Expected canvas rectangles for each widget. Content spans the whole 960 by 600 canvas and is
    // the one row not parented to content.
    const Row table[] = {
        { &e.position(), { 370, 146, 220, 220 } },      { e.content().logo.get(), { 284, 44, 392, 102 } },
        { &e.menuKey(), { 240, 6, 28, 28 } },           { &e.saveKey(), { 272, 6, 28, 28 } },
        { &e.presetField(), { 304, 6, 216, 28 } },      { &e.previousKey(), { 524, 6, 28, 28 } },
        { &e.nextKey(), { 556, 6, 28, 28 } },           { &e.aKey(), { 684, 6, 28, 28 } },
        { &e.bKey(), { 716, 6, 28, 28 } },              { &e.copyKey(), { 748, 6, 44, 28 } },
        { &e.undoKey(), { 804, 6, 28, 28 } },           { &e.redoKey(), { 836, 6, 28, 28 } },
        { &e.settingsKey(), { 876, 6, 28, 28 } },       { &e.helpKey(), { 908, 6, 28, 28 } },
        { &e.inMeter(), { 24, 544, 120, 56 } },         { &e.outMeter(), { 212, 544, 120, 56 } },
        { &e.engage(), { 800, 552, 136, 40 } },         { &e.sync(), { 113, 476, 110, 30 } },
        { &e.content(), { 0, 0, 960, 600 } },
    };
    for (const auto& row : table)
    {
        EXPECT_EQ (inCanvas (*row.widget), row.bounds) << row.widget->getName();
        if (row.widget != &e.content())
        {
            EXPECT_EQ (row.widget->getParentComponent(), &e.content()) << row.widget->getName();
        }
    }

    // Knobs: component bounds follow from their centre and diameter; centres land where placed.
    struct KnobRow
    {
        bnrlkit::RoomKnob* knob;
        juce::Point<float> centre;
        float diameter;
        const char* parameter;
    };
    // A knob's top-left corner plus its local centre must land on the listed canvas point, e.g.
    // orbit's lands on (168, 300) with a 150-point diameter. Each tooltip starts with the
    // parameter id in capitals followed by a line break.
    const KnobRow knobs[] = {
        { &e.orbit(), { 168, 300 }, 150, "orbit" }, { &e.direction(), { 792, 300 }, 150, "direction" },
        { &e.height(), { 360, 474 }, 56, "height" }, { &e.room(), { 480, 474 }, 56, "room" },
        { &e.focus(), { 600, 474 }, 56, "focus" },   { &e.mix(), { 178, 572 }, 22, "mix" },
    };
    for (const auto& k : knobs)
    {
        EXPECT_EQ (k.knob->getBounds().toFloat().getTopLeft() + k.knob->centre, k.centre) << k.parameter;
        EXPECT_FLOAT_EQ (k.knob->diameter, k.diameter) << k.parameter;
        EXPECT_TRUE (k.knob->getTooltip().startsWith (juce::String (k.parameter).toUpperCase() + "\n"));
    }
    // Six attachments, matching the six knobs above.
    EXPECT_EQ (e.attachments().size(), 6u);
    // The notices overlay is a child of the editor rather than of the canvas, so it can cover the
    // editor's full local bounds. It starts hidden.
    EXPECT_EQ (e.notices().getParentComponent(), editor.get());
    EXPECT_FALSE (e.notices().isVisible());
}

// With no settings file, the editor opens at 960 by 600, starts no save timer and creates no file.
// Resizing keeps the ratio 960 / 600, which is 1.6.
TEST_F (EditorTest, OpensAtTheStoredScaleAndWritesNothing)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (in.saveSize().isTimerRunning());
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_TRUE (editor->isResizable());
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1.6);
}

TEST_F (EditorTest, StoredScalesOpenTheWindowClampedOrAtFullSize)
{
    const struct
    {
        const char* stored;
        int width, height;
    } cases[] = { { "3", 1920, 1200 }, { "0.5", 720, 450 }, { "abc", 960, 600 }, { "1.25", 1200, 750 }, { "nan", 960, 600 } };
    for (const auto& c : cases)
    {
        {
            juce::PropertiesFile file (windowsize::options (EditorTestAccess::settingsName));
            file.setValue ("windowScale", c.stored);
            ASSERT_TRUE (file.saveIfNeeded());
        }
        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
    }
}

TEST_F (EditorTest, AResizeIsWrittenOnceHalfASecondLater)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    // 1234 by 771 is a scale of 1234 / 960, about 1.28541, which is written rounded to 1.2854. No
    // file exists until the 500 ms timer fires, and here its callback is called directly.
    editor->setSize (1234, 771);
    ASSERT_TRUE (in.saveSize().isTimerRunning());
    EXPECT_EQ (in.saveSize().getTimerInterval(), 500);
    EXPECT_FALSE (settingsFile().exists());

    in.saveSize().timerCallback();
    EXPECT_FALSE (in.saveSize().isTimerRunning());
    juce::PropertiesFile file (windowsize::options (EditorTestAccess::settingsName));
    EXPECT_EQ (file.getValue ("windowScale"), "1.2854");
    // The unrounded scale drives the menu scale and the canvas transform.
    EXPECT_FLOAT_EQ (in.lookAndFeel().menuScale, 1234.0f / 960.0f);
    EXPECT_EQ (in.content().getTransform(), juce::AffineTransform::scale (1234.0f / 960.0f));
}

// Destroying the editor while the save is pending drops the write, so no file is left behind.
TEST_F (EditorTest, ClosingWithinTheDelayWritesNothing)
{
    {
        auto editor = openEditor();
        EditorTestAccess in (*editor);
        editor->setSize (1440, 900);
        EXPECT_TRUE (in.saveSize().isTimerRunning());
    }
    EXPECT_FALSE (settingsFile().exists());
}

// setScale clamps, so 5 gives a width of 1920 and 0.1 gives 720. fitsArea needs a width of 960
// times the scale and a height of 600 times the scale plus 32. At 1.5 that is 1440 by 932, so one
// point less in either direction fails.
TEST_F (EditorTest, SetScaleClampsAndSizeFitsNeedsRoomForATitleBar)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    in.setScale (5.0f);
    EXPECT_EQ (editor->getWidth(), 1920);
    in.setScale (0.1f);
    EXPECT_EQ (editor->getWidth(), 720);

    EXPECT_TRUE (EditorTestAccess::fitsArea ({ 0, 0, 1440, 932 }, 1.5f));
    EXPECT_FALSE (EditorTestAccess::fitsArea ({ 0, 0, 1440, 931 }, 1.5f));
    EXPECT_FALSE (EditorTestAccess::fitsArea ({ 0, 0, 1439, 2000 }, 1.5f));
}

// The field shows the factory preset name without its category, e.g. Slow Circle from the Orbit
// group, and tags it FACTORY. A non-empty userPresetName overrides it and tags USER. refreshKeys
// pulls each change into the field.
TEST_F (EditorTest, PresetNameDropsTheCategoryAndTagsTheSource)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    const char* shown[] = { "Init",          "Slow Circle",  "Fast Spin",     "Quarter Whirl",   "High Orbit",
                            "Low Orbit",     "Distant Circle", "Whisper Behind", "Overhead",      "Side Stage",
                            "Left Ear",      "Right Ear",    "Out Front",     "Speaker Safe",    "Plain Auto Pan" };
    ASSERT_EQ (BNRLPresets::all().size(), std::size (shown));
    for (int i = 0; i < (int) std::size (shown); ++i)
    {
        processor->setCurrentProgram (i);
        in.refreshKeys();
        const juce::String expected (shown[i]);
        EXPECT_EQ (in.presetName(), expected);
        EXPECT_EQ (in.presetField().presetName, expected);
        EXPECT_EQ (in.presetField().tag, "FACTORY");
    }
    processor->userPresetName = "My Mix";
    in.refreshKeys();
    EXPECT_EQ (in.presetField().presetName, "My Mix");
    EXPECT_EQ (in.presetField().tag, "USER");
}

// Stepping follows menuOrder, not the program index, and wraps at both ends. While a user preset
// is loaded the current program is ignored: +1 goes to the first entry and -1 to the last, even
// when starting from order[1].
TEST_F (EditorTest, SteppingPresetsWrapsRoundTheMenuOrder)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    const auto& order = BNRLPresets::menuOrder();
    ASSERT_GE (order.size(), 2u);

    processor->setCurrentProgram (order.back());
    in.stepPreset (1);
    EXPECT_EQ (processor->getCurrentProgram(), order.front());
    in.stepPreset (-1);
    EXPECT_EQ (processor->getCurrentProgram(), order.back());
    in.stepPreset (-1);
    EXPECT_EQ (processor->getCurrentProgram(), order[order.size() - 2]);

    // With a user preset loaded, next goes to the first factory preset and previous to the last.
    for (const auto& [delta, expected] : { std::pair { 1, order.front() }, std::pair { -1, order.back() } })
    {
        processor->setCurrentProgram (order[1]);
        processor->userPresetName = "Mine";
        in.stepPreset (delta);
        EXPECT_EQ (processor->getCurrentProgram(), expected);
    }
}

// Slot A starts lit and B dark, and undo and redo are disabled while there is no history. Keys are
// pressed by name through headerKeyClicked.
TEST_F (EditorTest, HeaderKeysFollowTheProcessor)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    EXPECT_TRUE (in.aKey().lit);
    EXPECT_FALSE (in.bKey().lit);
    EXPECT_FALSE (in.undoKey().isEnabled());
    EXPECT_FALSE (in.redoKey().isEnabled());

    in.headerKeyClicked ("B");
    EXPECT_EQ (processor->getActiveSlot(), BNRLProcessor::B);
    EXPECT_TRUE (in.bKey().lit);
    EXPECT_FALSE (in.aKey().lit);
    in.headerKeyClicked ("A");
    EXPECT_TRUE (in.aKey().lit);

    // A gesture on a knob makes an undo step; undo brings the value back and enables redo.
    auto* room = processor->parameters.getParameter ("room");
    const float before = room->getValue();
    room->beginChangeGesture();
    room->setValueNotifyingHost (0.9f);
    room->endChangeGesture();
    in.refreshKeys();
    EXPECT_TRUE (in.undoKey().isEnabled());
    in.headerKeyClicked ("Undo");
    EXPECT_FLOAT_EQ (room->getValue(), before);
    EXPECT_TRUE (in.redoKey().isEnabled());
    in.headerKeyClicked ("Redo");
    EXPECT_FLOAT_EQ (room->getValue(), 0.9f);
}

// Clicking engage switches bypass on, so engaged reads false. Sync flips from whatever value it
// held before.
TEST_F (EditorTest, EngageAndSyncToggleTheirParameters)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    auto* bypass = processor->parameters.getParameter ("bypass");
    auto* sync = processor->parameters.getParameter ("sync");
    const bool syncBefore = sync->getValue() >= 0.5f;
    EXPECT_TRUE (in.engage().engaged);
    EXPECT_EQ (in.sync().getToggleState(), syncBefore);

    in.engage().onClick();
    EXPECT_GE (bypass->getValue(), 0.5f);
    EXPECT_FALSE (in.engage().engaged);
    in.sync().onClick();
    EXPECT_EQ (sync->getValue() >= 0.5f, ! syncBefore);
    EXPECT_EQ (in.sync().getToggleState(), ! syncBefore);
}

// Plain z is not handled. Command-z undoes, taking mix from 0.3 back to 1.0, and command-shift-z
// redoes, as does command-y. Escape is handled only while a learn is pending; it then clears the
// target and returns midiLearn to Idle.
TEST_F (EditorTest, CommandZUndoesAndEscapeOnlyCancelsALearn)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    auto* mix = processor->parameters.getParameter ("mix");
    mix->beginChangeGesture();
    mix->setValueNotifyingHost (0.3f);
    mix->endChangeGesture();

    const auto cmd = juce::ModifierKeys::commandModifier;
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', {}, 'z')));
    EXPECT_FLOAT_EQ (mix->getValue(), 0.3f);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', cmd, 'z')));
    EXPECT_FLOAT_EQ (mix->getValue(), 1.0f);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', cmd | juce::ModifierKeys::shiftModifier, 'Z')));
    EXPECT_FLOAT_EQ (mix->getValue(), 0.3f);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('Z', cmd, 'z')));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', cmd, 'y')));
    EXPECT_FLOAT_EQ (mix->getValue(), 0.3f);

    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    in.learnChosen ("room", 1);
    EXPECT_EQ (in.learnTarget(), "room");
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (in.learnTarget().isEmpty());
    EXPECT_EQ (processor->midiLearn.getState(), MidiLearnManager::Idle);
}

// The timer runs at 30 Hz (33 ms) and drops to 4 Hz (250 ms) after more than a second without
// signal or motion. Four ticks of 0.25 s make exactly one second and are not enough; the fifth is.
// Peaks are shown in dBFS, so 0.01 reads -40 and 0.5 reads -6.02, and reading a peak resets it to
// 0.
TEST_F (EditorTest, QuietAndStillDropsTheTimerToFourHertz)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    EXPECT_EQ (in.timerRate(), 30);
    // Not on screen: no timer at all.
    EXPECT_FALSE (editor->isTimerRunning());

    for (int i = 0; i < 4; ++i)
        tick (*editor, 0.25);
    EXPECT_FALSE (in.idle()) << "a second of quiet is not yet enough";
    tick (*editor, 0.25);
    EXPECT_TRUE (in.idle());
    EXPECT_EQ (in.timerRate(), 4);
    EXPECT_EQ (in.timerIntervalMs(), 250);

    // Output above -70 dBFS from the engine wakes it at once and reaches the meters.
    processor->engine.outputPeakL.store (0.01f);
    processor->engine.inputPeakR.store (0.5f);
    tick (*editor, 0.25);
    EXPECT_FALSE (in.idle());
    EXPECT_EQ (in.timerRate(), 30);
    EXPECT_EQ (in.timerIntervalMs(), 33);
    EXPECT_FLOAT_EQ (processor->engine.outputPeakL.load(), 0.0f) << "each peak is taken once";
    tick (*editor, 0.03); // meters and motion advance on alternate ticks
    EXPECT_NEAR (in.inMeter().right, -6.02f, 0.01f);
    EXPECT_NEAR (in.outMeter().left, -40.0f, 0.01f);

    // Quiet again until idle; then a move of the source wakes it.
    for (int i = 0; i < 40 && ! in.idle(); ++i)
        tick (*editor, 0.25);
    ASSERT_TRUE (in.idle());
    processor->engine.displayAzimuth.store (30.0f);
    tick (*editor, 0.25);
    EXPECT_FALSE (in.idle());
    tick (*editor, 0.03);
    EXPECT_FLOAT_EQ (in.position().shownAzimuth, 30.0f);

    // Large windows refresh at 15 Hz; 150 % is not yet large.
    in.setScale (1.5f);
    EXPECT_EQ (in.timerRate(), 30);
    in.setScale (2.0f);
    EXPECT_EQ (in.timerRate(), 15);
    EXPECT_EQ (in.timerIntervalMs(), 66);
}

// Host automation only marks the knobs dirty. The next tick copies the value into the knob and
// clears the flag.
TEST_F (EditorTest, HostAutomationRepaintsKnobsOnTheNextTick)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    tick (*editor, 0.03);
    EXPECT_FALSE (in.knobsDirty());
    processor->parameters.getParameter ("focus")->setValueNotifyingHost (0.2f);
    EXPECT_TRUE (in.knobsDirty());
    tick (*editor, 0.03);
    EXPECT_FALSE (in.knobsDirty());
    EXPECT_NEAR (in.focus().getValue(), 0.2, 1e-6);
}

// At full motion the ring, the logo glow and the dot sit at steps 12, 8 and 7. Bypass forces all
// three to 0 and marks the position display dirty.
TEST_F (EditorTest, BypassDimsTheRingDotAndGlow)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    in.motionLevel() = 1.0f;
    in.updateMotion();
    EXPECT_EQ (in.position().ringStep, 12);
    EXPECT_EQ (in.content().logo->glowStep, 8);
    EXPECT_EQ (in.position().dotStep, 7);

    processor->parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    in.updateMotion();
    EXPECT_EQ (in.position().ringStep, 0);
    EXPECT_EQ (in.content().logo->glowStep, 0);
    EXPECT_EQ (in.position().dotStep, 0);
    EXPECT_TRUE (in.position().dirty);
}

// The two title words fill the left column from x 24 to x 234, with the second word placed right
// of the first and a font height between 7.5 and 9.5.
TEST_F (EditorTest, TitleFitsItsColumn)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    const auto items = in.content().layout();
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "GYRELLE");
    EXPECT_EQ (items[1].text, "AUROLEN");
    EXPECT_FLOAT_EQ (items[0].area.getX(), 24.0f);
    EXPECT_FLOAT_EQ (items[1].area.getRight(), 234.0f);
    EXPECT_GT (items[1].area.getX(), items[0].area.getRight());
    EXPECT_LE (items[0].font.getHeight(), 9.5f);
    EXPECT_GE (items[0].font.getHeight(), 7.5f);
}
