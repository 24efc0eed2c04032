/*
 * Tests the A/B compare feature of BNRLProcessor together with its undo history and saved state.
 * The active slot's values live in the processor and its history, while the other slot is a
 * captured snapshot with a preset tag. Switching swaps the two without adding undo steps, and each
 * slot keeps its own undo history. The later tests feed saved and hand-written state XML through
 * restore and expect damaged values to be repaired and foreign or unparsable data to be ignored.
 */
#include "StateTestSupport.h"
#include <gtest/gtest.h>

using namespace statetest;

namespace
{
struct CompareTest : ::testing::Test
{
    BNRLProcessor processor;
    // After a switch this reference works on whichever slot is active, as the undo calls in the
    // tests rely on.
    bnrl::UndoHistory& history = processor.history;

    void loadUserPreset (const juce::String& name, float room)
    {
        // A minimal preset that gives only room; the name is passed separately, so the loaded
        // state carries that user preset name.
        juce::XmlElement preset ("Aurolen");
        auto* child = preset.createNewChildElement ("PARAM");
        child->setAttribute ("id", "room");
        child->setAttribute ("value", room);
        ASSERT_TRUE (processor.loadUserPresetState (preset, name));
    }
};

// Left without a closing tag so each test can append a COMPARE element, or none, and then
// </Aurolen>. It sets program 3 and room 0.5.
const juce::String stateHead { "<Aurolen program=\"3\"><PARAM id=\"room\" value=\"0.5\"/>" };
} // namespace

TEST_F (CompareTest, FirstSwitchToBIsSilentAndSwitchingBackRestoresAExactly)
{
    loadUserPreset ("Lead", 0.4f);
    dragReal (processor, "direction", 45.0f);
    const auto a = history.capture();

    // The first visit to B starts it as a copy of A, so the captured state is unchanged and B's
    // history starts empty.
    processor.selectCompareSlot (BNRLProcessor::B);
    EXPECT_EQ (history.capture(), a);
    EXPECT_EQ (processor.getActiveSlot(), BNRLProcessor::B);
    EXPECT_FALSE (history.canUndo());

    processor.setCurrentProgram (10);
    dragReal (processor, "height", 30.0f);
    // Coming back to A restores both its values and its user preset name Lead, though B meanwhile
    // chose factory program 10.
    processor.selectCompareSlot (BNRLProcessor::A);
    EXPECT_EQ (history.capture(), a);
    EXPECT_EQ (processor.userPresetName, "Lead");

    processor.selectCompareSlot (BNRLProcessor::B);
    // B keeps its own state while A is active: program 10, no user preset name and height 30.
    EXPECT_EQ (processor.getCurrentProgram(), 10);
    EXPECT_TRUE (processor.userPresetName.isEmpty());
    EXPECT_FLOAT_EQ (real (processor, "height"), 30.0f);
}

TEST_F (CompareTest, SwitchingCreatesNoUndoStepAndSelectingTheActiveSlotDoesNothing)
{
    drag (processor, "room", 0.9f);
    const auto undoBefore = history.getStacks().undo.size();
    processor.selectCompareSlot (BNRLProcessor::A);
    EXPECT_EQ (history.getStacks().undo.size(), undoBefore);
    // Selecting the slot that is already active does not fill the other slot.
    EXPECT_FALSE (processor.getOtherSlot().hasValues());

    processor.selectCompareSlot (BNRLProcessor::B);
    processor.selectCompareSlot (BNRLProcessor::A);
    EXPECT_EQ (history.getStacks().undo.size(), undoBefore);
}

TEST_F (CompareTest, UndoOnANeverUndoesAChangeMadeOnB)
{
    drag (processor, "direction", 0.9f);
    processor.selectCompareSlot (BNRLProcessor::B);
    drag (processor, "room", 0.8f);
    processor.selectCompareSlot (BNRLProcessor::A);

    history.undo();
    // 0.5 is direction's default, 0 degrees in the -180 to 180 range. The drag made on B is not in
    // A's history, so one undo empties it.
    EXPECT_FLOAT_EQ (normalised (processor, "direction"), 0.5f);
    EXPECT_FALSE (history.canUndo());

    processor.selectCompareSlot (BNRLProcessor::B);
    EXPECT_FLOAT_EQ (normalised (processor, "room"), 0.8f);
    EXPECT_FLOAT_EQ (normalised (processor, "direction"), 0.9f);
    // B began as a copy of A with direction 0.9, so its only step is the room drag. Undoing that
    // step returns room to 0.25 and leaves direction alone.
    history.undo();
    EXPECT_FLOAT_EQ (normalised (processor, "room"), 0.25f);
    EXPECT_FLOAT_EQ (normalised (processor, "direction"), 0.9f);
}

TEST_F (CompareTest, CopyAToBOnAWithBNeverVisitedStoresAAndAddsNoStep)
{
    drag (processor, "focus", 0.3f);
    const auto a = history.capture();
    const auto undoBefore = history.getStacks().undo.size();

    // On A with B never visited, copyAToB only stores A as the other slot and adds no undo step on
    // A.
    processor.copyAToB();
    EXPECT_EQ (history.getStacks().undo.size(), undoBefore);
    EXPECT_EQ (processor.getOtherSlot(), a);
    EXPECT_EQ (history.capture(), a);

    processor.selectCompareSlot (BNRLProcessor::B);
    EXPECT_EQ (history.capture(), a);
    // B then opens with A's values and no history, just as a first visit would.
    EXPECT_FALSE (history.canUndo());
}

TEST_F (CompareTest, CopyAToBOnAfterBWasEditedLetsUndoOnBBringBBack)
{
    processor.selectCompareSlot (BNRLProcessor::B);
    dragReal (processor, "direction", -90.0f);
    const auto formerB = history.capture();
    processor.selectCompareSlot (BNRLProcessor::A);
    dragReal (processor, "height", 60.0f);
    const auto a = history.capture();

    processor.copyAToB();
    processor.selectCompareSlot (BNRLProcessor::B);
    EXPECT_EQ (history.capture(), a);

    // The copy reached B as an undo step, so undo on B brings back B's earlier state and redo
    // reapplies the copy.
    history.undo();
    EXPECT_EQ (history.capture(), formerB);
    EXPECT_TRUE (history.canRedo());
    history.redo();
    EXPECT_EQ (history.capture(), a);
}

TEST_F (CompareTest, CopyAToBOnBCopiesAOverAsOneUndoStepOrDoesNothingWhenEqual)
{
    drag (processor, "mix", 0.4f);
    const auto a = history.capture();
    processor.selectCompareSlot (BNRLProcessor::B);

    // On B, while B still equals A, the copy changes nothing and adds no step.
    processor.copyAToB();
    EXPECT_TRUE (history.getStacks().undo.empty());
    EXPECT_EQ (history.capture(), a);

    drag (processor, "mix", 0.7f);
    const auto undoBefore = history.getStacks().undo.size();
    processor.copyAToB();
    // Once B differs, the copy is exactly one undo step on B, and undoing it restores mix 0.7.
    EXPECT_EQ (history.getStacks().undo.size(), undoBefore + 1);
    EXPECT_EQ (history.capture(), a);
    history.undo();
    EXPECT_FLOAT_EQ (normalised (processor, "mix"), 0.7f);
}

TEST_F (CompareTest, ASavedProjectWithBActiveReopensWithBActiveAStoredAndNoUndo)
{
    loadUserPreset ("Pad", 0.6f);
    const auto a = history.capture();
    processor.selectCompareSlot (BNRLProcessor::B);
    processor.setCurrentProgram (8);
    const auto b = history.capture();
    const auto saved = saveState (processor);

    BNRLProcessor reopened;
    restoreState (reopened, saved);
    EXPECT_EQ (reopened.getActiveSlot(), BNRLProcessor::B);
    EXPECT_EQ (reopened.history.capture(), b);
    EXPECT_EQ (reopened.getOtherSlot(), a);
    // A restored project has no undo history on the active slot.
    EXPECT_FALSE (reopened.history.canUndo());

    reopened.selectCompareSlot (BNRLProcessor::A);
    EXPECT_EQ (reopened.history.capture(), a);
    EXPECT_EQ (reopened.userPresetName, "Pad");
    // The stored slot has none either once it is selected, and its user preset name comes back
    // with it.
    EXPECT_FALSE (reopened.history.canUndo());
}

TEST_F (CompareTest, StateRestoreEmptiesBothUndoHistories)
{
    drag (processor, "room", 0.1f);
    processor.selectCompareSlot (BNRLProcessor::B);
    drag (processor, "room", 0.9f);
    const auto saved = saveState (processor);
    drag (processor, "room", 0.5f);

    // The restore discards both histories. A comes back with the saved room 0.1, and the 0.5
    // dragged on B after saving is gone.
    restoreState (processor, saved);
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
    processor.selectCompareSlot (BNRLProcessor::A);
    EXPECT_FALSE (history.canUndo());
    EXPECT_FLOAT_EQ (normalised (processor, "room"), 0.1f);
}

TEST_F (CompareTest, SavedCompareLayout)
{
    processor.selectCompareSlot (BNRLProcessor::B);
    auto xml = stateXml (processor);
    ASSERT_NE (xml, nullptr);
    // The compare data is expected as the last child of the state root.
    auto* compare = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_TRUE (compare->hasTagName ("COMPARE"));
    EXPECT_EQ (compare->getStringAttribute ("active"), "B");
    auto* other = compare->getChildByName ("OTHER");
    ASSERT_NE (other, nullptr);
    // B was just opened from A on a fresh processor, so the stored A is program 0 with default
    // values.
    EXPECT_EQ (other->getStringAttribute ("preset"), "program:0");
    // One P element per parameter in BNRLParams::ids order, each holding a normalised value under
    // v.
    ASSERT_EQ (other->getNumChildElements(), BNRLParams::count);
    for (int j = 0; j < BNRLParams::count; ++j)
        EXPECT_EQ (other->getChildElement (j)->getStringAttribute ("id"), BNRLParams::ids[j]);
    // Index 4 is room, whose default normalised value is 0.25.
    EXPECT_DOUBLE_EQ (other->getChildElement (4)->getDoubleAttribute ("v"), 0.25);
}

TEST_F (CompareTest, DamagedActiveAttributeSelectsA)
{
    // Only the exact text B selects B. Lower case, empty text, another letter or a trailing space
    // fall back to A and clear the other slot.
    for (const char* active : { "b", "", "C", "B " })
    {
        processor.selectCompareSlot (BNRLProcessor::B);
        restoreXml (processor, stateHead + "<COMPARE active=\"" + active + "\"/></Aurolen>");
        EXPECT_EQ (processor.getActiveSlot(), BNRLProcessor::A) << active;
        EXPECT_FALSE (processor.getOtherSlot().hasValues());
    }
    processor.selectCompareSlot (BNRLProcessor::B);
    // A state with no COMPARE element also means A, while the program from the root still applies.
    restoreXml (processor, stateHead + "</Aurolen>");
    EXPECT_EQ (processor.getActiveSlot(), BNRLProcessor::A);
    EXPECT_FALSE (processor.getOtherSlot().hasValues());
    EXPECT_EQ (processor.getCurrentProgram(), 3);
}

TEST_F (CompareTest, DamagedOtherValuesAreRepaired)
{
    // direction: above 1; height: below 0; orbit: not a number; sync: missing "v"; room: NaN;
    // focus: infinite; mix and later: no "P" at all.
    restoreXml (processor, stateHead + "<COMPARE active=\"B\"><OTHER preset=\"user:Lead\">"
                                       "<P id=\"direction\" v=\"2\"/><P id=\"height\" v=\"-1\"/>"
                                       "<P id=\"orbit\" v=\"abc\"/><P id=\"sync\"/><P id=\"room\" v=\"nan\"/>"
                                       "<P id=\"focus\" v=\"inf\"/><P id=\"unknown\" v=\"0.3\"/>"
                                       "</OTHER></COMPARE></Aurolen>");
    EXPECT_EQ (processor.getActiveSlot(), BNRLProcessor::B);
    const auto other = processor.getOtherSlot();
    ASSERT_EQ (other.values.size(), (size_t) BNRLParams::count);
    EXPECT_EQ (other.tag, "user:Lead");

    // One value per parameter in ids order. Direction 2 clamps to 1, height -1 to 0, and focus
    // infinity to 1; room's NaN becomes its default 0.25. The unknown id is dropped, and the
    // unreadable or absent entries take the values listed.
    const float expected[] = { 1.0f, 0.0f, 0.0f, 1.0f, 0.25f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f };
    for (int j = 0; j < BNRLParams::count; ++j)
        EXPECT_FLOAT_EQ (other.values[(size_t) j], expected[j]) << BNRLParams::ids[j];

    processor.selectCompareSlot (BNRLProcessor::A);
    EXPECT_EQ (processor.userPresetName, "Lead");
    // Normalised 1 for direction reads as 180 degrees once the stored slot becomes active.
    EXPECT_FLOAT_EQ (real (processor, "direction"), 180.0f);
}

TEST_F (CompareTest, PresetTagsRoundTripAndBadTagsChangeNothing)
{
    struct Case { const char* tag; juce::String name; int program; };
    // A program tag whose index is out of range, negative, not a number or too big to fit selects
    // program 0 and clears the user name. A user tag takes everything after the first user: as the
    // name and leaves the program alone. An unknown or empty tag changes nothing.
    const Case cases[] = {
        { "program:7", {}, 7 },
        { "program:99", {}, 0 },
        { "program:abc", {}, 0 },
        { "program:-2", {}, 0 },
        { "program:99999999999999999999", {}, 0 },
        { "user:Lead", "Lead", 5 },
        { "user:a:user:b", "a:user:b", 5 },
        { "bogus", "Kept", 5 },
        { "", "Kept", 5 },
    };
    for (const auto& c : cases)
    {
        processor.setCurrentProgram (5);
        processor.userPresetName = "Kept";
        processor.applyPresetTag (c.tag);
        EXPECT_EQ (processor.userPresetName, c.name) << c.tag;
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.tag;
    }
    processor.setCurrentProgram (4);
    // presetTag gives user:NAME when a user name is set and program:N otherwise.
    EXPECT_EQ (processor.presetTag(), "program:4");
    processor.userPresetName = "Pad";
    EXPECT_EQ (processor.presetTag(), "user:Pad");
}

TEST_F (CompareTest, StateKeepsParametersProgramAndIgnoresForeignOrBrokenData)
{
    processor.setCurrentProgram (9);
    drag (processor, "bypass", 1.0f);
    const auto before = history.capture();
    const auto saved = saveState (processor);

    BNRLProcessor other;
    restoreState (other, saved);
    EXPECT_EQ (other.history.capture().values, before.values);
    EXPECT_EQ (other.getCurrentProgram(), 9);

    const char junk[] = "not a state";
    // Bytes that form no state and a root other than Aurolen are both ignored, so the values
    // restored just before remain.
    other.setStateInformation (junk, (int) sizeof (junk));
    restoreXml (other, "<Vexa program=\"2\"><PARAM id=\"room\" value=\"0.9\"/></Vexa>");
    EXPECT_EQ (other.history.capture().values, before.values);

    restoreXml (other, "<Aurolen program=\"99\"><PARAM id=\"room\" value=\"nan\"/>"
                       "<PARAM id=\"mix\" value=\"inf\"/><PARAM id=\"height\" value=\"30\"/>"
                       "<PARAM id=\"focus\" value=\"0e99999999999\"/><PARAM id=\"input\" value=\"1e-99999999999\"/>"
                       "</Aurolen>");
    // Here PARAM values are in real units, unlike the normalised v in OTHER. Program 99 falls back
    // to 0, and room's NaN falls back to its default 0.25. Mix infinity clamps to 1, height 30 is
    // kept, and direction, which is absent, returns to 0 instead of keeping the value program 9
    // gave it. The zero with a huge exponent and the vanishing power both read as 0.
    EXPECT_EQ (other.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (real (other, "room"), 0.25f);
    EXPECT_FLOAT_EQ (real (other, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (real (other, "height"), 30.0f);
    EXPECT_FLOAT_EQ (real (other, "direction"), 0.0f);
    EXPECT_FLOAT_EQ (real (other, "focus"), 0.0f);
    EXPECT_FLOAT_EQ (real (other, "input"), 0.0f);
}

TEST_F (CompareTest, StatesTheParserCannotTakeSafelyAreIgnored)
{
    dragReal (processor, "room", 0.6f);
    const auto before = history.capture();

    std::string deep = "<Aurolen program=\"4\">";
    // 100000 nested COMPARE elements with no closing tags.
    for (int i = 0; i < 100000; ++i)
        deep += "<COMPARE>";
    // An entity defined as itself twice, so its expansion never ends.
    const juce::String doctype ("<!DOCTYPE Aurolen [<!ENTITY a \"&a;&a;\">]>"
                                "<Aurolen program=\"4\"><PARAM id=\"room\" value=\"&a;\"/></Aurolen>");
    for (const auto& text : { juce::String (deep), doctype })
    {
        // The block is built by hand: an integer header, the text's byte length plus one, the text
        // and a closing zero byte. The processor therefore receives this text as its state.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        processor.setStateInformation (out.getData(), (int) out.getDataSize());
        EXPECT_EQ (history.capture(), before);
    }
    // The one undo step is the room drag from the start of the test, so neither state added
    // another.
    EXPECT_EQ (history.getStacks().undo.size(), 1u);
}
