/*
 * Tests how HeadLoader turns SOFA files into heads for a GyrelleEngine. Conversions are identified
 * by file content and equalisation, so two names for the same bytes cost one conversion. A refused
 * file keeps the playing head and publishes one sentence with a bumped notice serial. A rate
 * change during a load is honoured, and the loader can return to the built-in head. loadFile works
 * in the background and is followed by waitUntilIdle; loadFileNow returns the refusal sentence
 * directly, or an empty string on success. An engine only takes an offered head while it processes
 * a block.
 */
#include "plugin/HeadLoader.h"

#include "support/BuiltInBlob.h"
#include "support/FakeSofa.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
// An engine prepared at 48 kHz and a loader on it, fed by the fake converter.
struct Instance
{
    // Both loaders in a test are handed the same fake, so its load counter totals the conversions
    // of every instance.
    explicit Instance (bnrltest::FakeSofa& fake)
        : engine (bnrltest::builtInBlob().data, bnrltest::builtInBlob().size),
          loader (engine, bnrltest::builtInBlob().data, bnrltest::builtInBlob().size, fake.converter())
    {
        // The loader is given the rate to convert for before the engine is prepared at that same
        // rate, with 256-sample blocks and two channels.
        loader.setRate (48000.0);
        engine.prepare (48000.0, 256, 2);
    }

    // Runs a block, as the host would, so the engine takes what it was offered.
    void play()
    {
        // A silent stereo block with default settings is enough; the engine's head counters move
        // only when process runs.
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        engine.process (buffer, {});
    }

    GyrelleEngine engine;
    HeadLoader loader;
};

struct HeadLoaderTest : ::testing::Test
{
    void SetUp() override
    {
        // Every test here needs the built-in blob, so the whole fixture skips when it is absent.
        if (! bnrltest::builtInBlob().exists())
            GTEST_SKIP() << "the built-in data set is not available";
    }
    // Removes the fixture files written into the folder as well as the folder itself.
    void TearDown() override { folder.deleteRecursively(); }

    // A fresh folder per test keeps file names such as "mine.sofa" from colliding between tests.
    juce::File folder = makeUniqueTempFolder ("aurolen-heads");
    bnrltest::FakeSofa fake;
};
} // namespace

TEST_F (HeadLoaderTest, TheSameContentUnderTwoNamesIsConvertedOnceAndShared)
{
    // The byte copy under another name has the same content as the first file, and "other.sofa"
    // differs only in the head name written into it.
    const auto first = bnrltest::FakeSofa::write (folder, "mine.sofa", "Listener 7");
    const auto second = folder.getChildFile ("copy of mine.sofa");
    ASSERT_TRUE (first.copyFileTo (second));
    const auto other = bnrltest::FakeSofa::write (folder, "other.sofa", "Listener 8");

    Instance a (fake), b (fake);
    a.loader.loadFile (first, HeadLoader::Equalisation::diffuseField);
    // The test fails if the loader is still busy when the wait limit runs out.
    ASSERT_TRUE (a.loader.waitUntilIdle (60000));
    b.loader.loadFile (second, HeadLoader::Equalisation::diffuseField);
    ASSERT_TRUE (b.loader.waitUntilIdle (60000));
    // The second loader gets its head without a conversion of its own, because its file's content
    // matches the first.
    EXPECT_EQ (fake.calls->load(), 1);

    // Same hash, same name shown, and each engine plays it.
    EXPECT_EQ (a.loader.choice().hash, b.loader.choice().hash);
    // The streamed length exposes stray invisible characters that the printed name alone would
    // hide.
    EXPECT_EQ (b.loader.view().headName, juce::String ("Listener 7")) << "[" << b.loader.view().headName << "] " << b.loader.view().headName.length();
    EXPECT_FALSE (b.loader.view().builtInPlaying);
    a.play();
    b.play();
    // One block per engine yields exactly one head change each, so the shared conversion reached
    // both engines.
    EXPECT_EQ (a.engine.headChanges(), 1);
    EXPECT_EQ (b.engine.headChanges(), 1);

    // Other content, or the other equalisation, is a conversion of its own.
    b.loader.loadFile (other, HeadLoader::Equalisation::diffuseField);
    ASSERT_TRUE (b.loader.waitUntilIdle (60000));
    a.loader.setEqualisation (HeadLoader::Equalisation::none);
    ASSERT_TRUE (a.loader.waitUntilIdle (60000));
    // The count goes from 1 to 3: one conversion for the new content, and one for the same file
    // under equalisation none.
    EXPECT_EQ (fake.calls->load(), 3);
    EXPECT_EQ (a.loader.choice().equalisation, HeadLoader::Equalisation::none);
    // Changing only the equalisation keeps the path that was chosen before.
    EXPECT_EQ (a.loader.choice().path, first.getFullPathName());
}

TEST_F (HeadLoaderTest, RefusedFilesKeepTheHeadPlayingAndSayWhyInOneSentence)
{
    Instance a (fake);
    const auto good = bnrltest::FakeSofa::write (folder, "good.sofa", "Good");
    a.loader.loadFile (good, HeadLoader::Equalisation::diffuseField);
    ASSERT_TRUE (a.loader.waitUntilIdle (60000));
    // Snapshot of the accepted choice; every refusal below must leave it equal.
    const auto kept = a.loader.choice();

    const auto notSofa = folder.getChildFile ("notes.sofa");
    // Text content that the fake converter refuses with its own refusal sentence.
    notSofa.replaceWithText ("hello");
    struct Case
    {
        juce::File file;
        juce::String sentence;
    };
    // A missing file, a folder given as a file, and a device that is not a regular file each give
    // a sentence naming only the file.
    const Case cases[] = {
        { notSofa, bnrltest::FakeSofa::refusal },
        { folder.getChildFile ("gone.sofa"), "The file \"gone.sofa\" cannot be found." },
        { folder, "The file \"" + folder.getFileName() + "\" cannot be found." },
        { juce::File ("/dev/zero"), "The file \"zero\" cannot be read." },
    };
    for (const auto& c : cases)
    {
        // The serial must rise by exactly one per refusal, so a new notice can be told apart even
        // when its sentence repeats the last one.
        const int serial = a.loader.view().noticeSerial;
        a.loader.loadFile (c.file, HeadLoader::Equalisation::diffuseField);
        ASSERT_TRUE (a.loader.waitUntilIdle (60000));
        const auto view = a.loader.view();
        EXPECT_EQ (view.noticeSerial, serial + 1) << c.file.getFullPathName();
        EXPECT_EQ (view.notice, c.sentence);
        EXPECT_EQ (view.headName, juce::String ("Good"));
        EXPECT_EQ (a.loader.choice(), kept);
    }

    // Too large is refused before a byte is read.
    const auto huge = folder.getChildFile ("huge.sofa");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        // Seeking to 200 × 1024 × 1024 + 1 and writing one byte gives 209,715,202 bytes, just past
        // the 200 MB limit.
        out.setPosition (200 * 1024 * 1024 + 1);
        out.writeByte (0);
    }
    const int before = fake.calls->load();
    EXPECT_EQ (a.loader.loadFileNow (huge, HeadLoader::Equalisation::diffuseField),
               "The file \"huge.sofa\" is larger than 200 MB, too large to be a head.");
    // An unchanged converter count shows that the size check ran before any conversion.
    EXPECT_EQ (fake.calls->load(), before);
}

TEST_F (HeadLoaderTest, BackToTheBuiltInHeadAndANewRateWhileLoading)
{
    Instance a (fake);
    a.loader.loadFile (bnrltest::FakeSofa::write (folder, "h.sofa", "H"), HeadLoader::Equalisation::diffuseField);
    // The host changes the rate while the head loads: the engine gets it at the new rate.
    a.loader.setRate (44100.0);
    a.engine.prepare (44100.0, 256, 2);
    ASSERT_TRUE (a.loader.waitUntilIdle (60000));
    a.play();
    EXPECT_EQ (a.engine.headsRefused(), 0);
    EXPECT_FALSE (a.loader.view().builtInPlaying);
    EXPECT_EQ (a.engine.hrirBank().current->rate, 44100.0);

    // Going back to the built-in head also goes through the loader's idle wait and a played block.
    a.loader.useBuiltIn();
    ASSERT_TRUE (a.loader.waitUntilIdle (60000));
    a.play();
    const auto view = a.loader.view();
    EXPECT_TRUE (view.builtInPlaying);
    EXPECT_EQ (view.headName, HeadLoader::builtInName);
    EXPECT_TRUE (view.choice.isBuiltIn());
    bnrl::HrirBank builtIn;
    ASSERT_TRUE (builtIn.load (bnrltest::builtInBlob().data, bnrltest::builtInBlob().size));
    // The left response at direction 400 equals the built-in left and differs from its right, so
    // the channels are not swapped.
    EXPECT_EQ (a.engine.hrirBank().dirs[400].left, builtIn.dirs[400].left);
    EXPECT_NE (a.engine.hrirBank().dirs[400].left, builtIn.dirs[400].right);
}

// The whole path with the library's own reader and converter: Debian's KEMAR file and the small
// synthetic fixtures become heads that hear a source on the right on the right; damaged ones are
// refused with the reader's sentence and the head playing stays.
TEST (HeadLoaderSofa, RealFilesBecomeHeadsAndBadOnesAreRefused)
{
    const juce::File kemar ("/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa");
    // Skips when the built-in blob or the reference file on disk is missing.
    if (! bnrltest::builtInBlob().exists() || ! kemar.existsAsFile())
        GTEST_SKIP() << "the built-in data set or Debian's KEMAR file is not available";
    const auto fixtures = juce::File (AUROLEN_SOURCE_DIR).getChildFile ("tests/hrtf/fixtures");

    const auto blob = bnrltest::builtInBlob();
    GyrelleEngine engine (blob.data, blob.size);
    // No converter argument is passed, so the loader reads and converts with its own default path.
    HeadLoader loader (engine, blob.data, blob.size);
    loader.setRate (48000.0);
    engine.prepare (48000.0, 512, 2);
    // Taken before any head loads, so each new head can be checked against it.
    const int latency = engine.latencySamples();

    GyrelleSettings right;
    // 90 is a source on the right, as the direction texts in the parameter tests show.
    right.direction = 90.0f;
    int changes = 0;
    for (const auto& file : { kemar, fixtures.getChildFile ("rings-44k.sofa"), fixtures.getChildFile ("rings-96k.sofa"),
                              fixtures.getChildFile ("rings-44k-cartesian.sofa") })
    {
        EXPECT_EQ (loader.loadFileNow (file, HeadLoader::Equalisation::diffuseField), juce::String()) << file.getFileName();
        EXPECT_FALSE (loader.view().builtInPlaying);
        // 9600 samples are 0.2 s at 48 kHz; the fixed seed makes the noise the same on every run.
        juce::AudioBuffer<float> noise (2, 9600);
        juce::Random random (5);
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (0, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
        // Both channels carry identical noise, so any level difference between them comes from the
        // head.
        noise.copyFrom (1, 0, noise, 0, 0, noise.getNumSamples());
        engine.process (noise, right);
        // Each accepted file must add exactly one head change.
        EXPECT_EQ (engine.headChanges(), ++changes) << file.getFileName();
        // The RMS is measured over samples 4800 to 9599; the right channel must exceed 1.4 times
        // the left.
        EXPECT_GT (noise.getRMSLevel (1, 4800, 4800), 1.4f * noise.getRMSLevel (0, 4800, 4800)) << file.getFileName();
        EXPECT_EQ (engine.latencySamples(), latency);
    }

    const auto playing = loader.view().headName;
    const std::pair<const char*, const char*> refusals[] = {
        { "bad-not-sofa.sofa", "The file is not a SOFA file." },
        { "bad-one-receiver.sofa", "The file has 1 receiver; a head needs exactly 2" },
    };
    for (const auto& [name, sentence] : refusals)
    {
        // startsWith is used because the reader's sentence may go on with further detail.
        EXPECT_TRUE (loader.loadFileNow (fixtures.getChildFile (name), HeadLoader::Equalisation::diffuseField).startsWith (sentence)) << name;
        // After each refusal the head name stays the one that was last accepted.
        EXPECT_EQ (loader.view().headName, playing);
    }
}
