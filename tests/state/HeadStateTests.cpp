/*
 * Checks how the processor's chosen head, a file plus an equalisation setting, is saved in and
 * restored from plugin state. Each test loads a fake SOFA-style file into one processor and waits
 * for the head loader to go idle. It then inspects the `HEAD` child of the saved state, or
 * restores that state into a second processor. The tests cover round trips, missing or changed
 * files falling back to the built-in head, older states with no `HEAD`, and the head staying
 * outside parameters, undo, compare slots, programs and presets.
 */
#include "StateTestSupport.h"

#include "support/BuiltInBlob.h"
#include "support/FakeSofa.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

using namespace statetest;

namespace
{
struct HeadStateTest : ::testing::Test
{
    // Both processors get the fake converter so that `FakeSofa` files can load as heads. Without
    // the built-in data set there is nothing to fall back to, so the tests are skipped.
    void SetUp() override
    {
        if (! bnrltest::builtInBlob().exists())
            GTEST_SKIP() << "the built-in data set is not available";
        for (auto* p : { &first, &second })
            p->heads.useConverter (fake.converter());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Head loading runs in the background. Every load or restore must be followed by this wait
    // (limit 60000) before `view()` or `choice()` is read.
    static void settle (BNRLProcessor& p) { ASSERT_TRUE (p.heads.waitUntilIdle (60000)); }

    // Unpacks the binary state into XML and returns its `HEAD` child. It returns an invalid tree
    // when the data does not parse or holds no `HEAD`, and tests use that to assert that nothing
    // was written.
    static juce::ValueTree headIn (const juce::MemoryBlock& state)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml).getChildWithName ("HEAD") : juce::ValueTree();
    }

    juce::File folder = makeUniqueTempFolder ("aurolen-head-state");
    bnrltest::FakeSofa fake;
    BNRLProcessor first, second;
};
} // namespace

TEST_F (HeadStateTest, TheChoiceOfHeadRoundTripsWithPathHashAndEqualisation)
{
    const auto file = bnrltest::FakeSofa::write (folder, "mine.sofa", "Mine");
    first.heads.loadFile (file, HeadLoader::Equalisation::none);
    settle (first);
    const auto state = saveState (first);

    const auto head = headIn (state);
    EXPECT_EQ (head.getProperty ("path").toString(), file.getFullPathName());
    // The saved hash has 32 characters. A later restore compares it with the file to detect that
    // the file changed.
    EXPECT_EQ (head.getProperty ("hash").toString().length(), 32);
    EXPECT_EQ (head.getProperty ("equalise").toString(), "none");

    restoreState (second, state);
    settle (second);
    EXPECT_EQ (second.heads.choice(), first.heads.choice());
    const auto view = second.heads.view();
    EXPECT_FALSE (view.builtInPlaying);
    EXPECT_EQ (view.headName, juce::String ("Mine"));
    // A serial of 0 means no notice was raised for this successful restore.
    EXPECT_EQ (view.noticeSerial, 0);

    // Back on the built-in head the equalisation is still remembered for the next file; with
    // the default one the state holds nothing more than before heads could be chosen.
    second.heads.useBuiltIn();
    settle (second);
    EXPECT_EQ (headIn (saveState (second)).getProperty ("path").toString(), juce::String());
    EXPECT_EQ (headIn (saveState (second)).getProperty ("equalise").toString(), "none");
    second.heads.setEqualisation (HeadLoader::Equalisation::diffuseField);
    // `diffuseField` is the default equalisation here, so on the built-in head the `HEAD` child is
    // left out entirely.
    EXPECT_FALSE (headIn (saveState (second)).isValid());
}

TEST_F (HeadStateTest, AMissingOrChangedFileFallsBackToTheBuiltInHeadSaysSoAndKeepsTheChoice)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> damage;
        juce::String sentence;
    };
    // One case deletes the file and the other rewrites it under another name, which changes its
    // hash. Each has its own sentence.
    const Case cases[] = {
        { "missing", [] (const juce::File& f) { f.deleteFile(); },
          "The file \"mine.sofa\" cannot be found. The built-in head plays instead." },
        { "changed", [] (const juce::File& f) { f.replaceWithText ("FAKESOFA Someone else\n"); },
          "The file \"mine.sofa\" has changed since it was chosen as the head. The built-in head plays instead." },
    };
    for (const auto& c : cases)
    {
        const auto file = bnrltest::FakeSofa::write (folder, "mine.sofa", "Mine");
        first.heads.loadFile (file, HeadLoader::Equalisation::diffuseField);
        settle (first);
        const auto state = saveState (first);
        c.damage (file);

        // The serial is read before the restore because `second` keeps running across both cases.
        // Each failed restore must raise it by exactly one.
        const int serial = second.heads.view().noticeSerial;
        restoreState (second, state);
        settle (second);
        const auto view = second.heads.view();
        EXPECT_TRUE (view.builtInPlaying) << c.what;
        EXPECT_EQ (view.headName, juce::String (HeadLoader::builtInName)) << c.what;
        EXPECT_EQ (view.noticeSerial, serial + 1) << c.what;
        EXPECT_EQ (view.notice, c.sentence) << c.what;
        // Saving again keeps the remembered choice, not the fallback.
        EXPECT_TRUE (headIn (saveState (second)).isEquivalentTo (headIn (state))) << c.what;
        EXPECT_EQ (second.heads.choice(), first.heads.choice()) << c.what;
    }
}

TEST_F (HeadStateTest, AnOlderStateWithoutAHeadPlaysTheBuiltInHeadAndLoadsAsBefore)
{
    first.heads.loadFile (bnrltest::FakeSofa::write (folder, "mine.sofa", "Mine"), HeadLoader::Equalisation::diffuseField);
    settle (first);
    ASSERT_FALSE (first.heads.view().builtInPlaying);

    // This XML has no `HEAD` child. Restoring it must drop the loaded file for the built-in head
    // without a notice, while the program and room still load.
    restoreXml (first, "<Aurolen program=\"3\"><PARAM id=\"room\" value=\"0.5\"/></Aurolen>");
    settle (first);
    EXPECT_TRUE (first.heads.view().builtInPlaying);
    EXPECT_TRUE (first.heads.choice().isBuiltIn());
    EXPECT_EQ (first.getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (real (first, "room"), 0.5f);
    EXPECT_EQ (first.heads.view().noticeSerial, 0);
}

TEST_F (HeadStateTest, TheHeadIsNoParameterUndoComparePresetsAndProgramsLeaveItAlone)
{
    first.heads.loadFile (bnrltest::FakeSofa::write (folder, "mine.sofa", "Mine"), HeadLoader::Equalisation::diffuseField);
    settle (first);
    const auto chosen = first.heads.choice();

    // A parameter drag, a compare switch, a program change and an undo in turn. None of them may
    // replace or reload the chosen head.
    dragReal (first, "room", 40.0f);
    first.selectCompareSlot (BNRLProcessor::B);
    first.setCurrentProgram (5);
    first.history.undo();
    first.selectCompareSlot (BNRLProcessor::A);
    settle (first);
    EXPECT_EQ (first.heads.choice(), chosen);
    EXPECT_FALSE (first.heads.view().builtInPlaying);

    auto preset = first.userPresetXml();
    ASSERT_NE (preset, nullptr);
    // User presets must not carry the head.
    EXPECT_EQ (preset->getChildByName ("HEAD"), nullptr);
}
