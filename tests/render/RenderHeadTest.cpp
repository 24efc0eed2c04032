/*
 * Checks the command-line head options and the rendering path through a chosen head. The first
 * test parses --hrtf and --hrtf-eq through a helper that supplies the two file names. The second
 * sets up three processors the same way, all aimed at the same direction. It then gives one a fake
 * SOFA head and another a file that is refused, and compares the ear levels of each against the
 * processor left on the built-in head.
 */
#include "plugin/PluginProcessor.h"
#include "tools/aurolen-render/RenderSetup.h"

#include "support/BuiltInBlob.h"
#include "support/FakeSofa.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
bool parses (juce::StringArray args, RenderOptions& options, juce::String& error)
{
    // Inserting at 0 twice, output first, leaves the order in.wav, out.wav and then the given
    // words, because parse refuses a command line without an input and an output file.
    args.insert (0, "out.wav");
    args.insert (0, "in.wav");
    return options.parse (args, error);
}

// Left and right RMS of a 500 Hz sine held at the given direction, after the head has settled.
std::pair<double, double> earLevels (BNRLProcessor& processor)
{
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double sums[2] {};
    // Forty blocks of 512 samples at 48 kHz make about 0.43 s. The phase uses the absolute sample
    // index b * 512 + i, so the sine runs on unbroken across blocks.
    for (int b = 0; b < 40; ++b)
    {
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * (b * 512 + i) / 48000.0));
        processor.processBlock (buffer, midi);
        // Only blocks 20 to 39 are summed, 10240 samples per ear, so the first half lets the head
        // settle. The result is the root of the summed squares rather than a mean, which keeps
        // ratios between ears and between processors intact because every sum covers the same
        // samples.
        for (int ch = 0; b >= 20 && ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                sums[ch] += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }
    processor.releaseResources();
    return { std::sqrt (sums[0]), std::sqrt (sums[1]) };
}
} // namespace

TEST (RenderHead, TheOptionsNameAFileAndAnEqualisation)
{
    RenderOptions o;
    juce::String error;
    ASSERT_TRUE (parses ({ "--hrtf", "me.sofa", "--hrtf-eq", "none" }, o, error)) << error;
    EXPECT_EQ (o.hrtfFile, "me.sofa");
    EXPECT_FALSE (o.hrtfEqualised);
    // o is reused, so hrtfEqualised turning true shows that a parse without --hrtf-eq does not
    // keep the earlier none. The equals form carries the file name in the same word.
    ASSERT_TRUE (parses ({ "--hrtf=me.sofa" }, o, error)) << error;
    EXPECT_TRUE (o.hrtfEqualised);

    // Each entry pairs an argument list with the exact sentence expected. The first shows the
    // equalisation value is checked even when --hrtf comes after it.
    const std::pair<juce::StringArray, const char*> bad[] = {
        { { "--hrtf-eq", "flat", "--hrtf", "me.sofa" }, "--hrtf-eq must be none or diffuse, not \"flat\"." },
        { { "--hrtf-eq", "none" }, "--hrtf-eq applies to a head given with --hrtf FILE.sofa." },
        { { "--hrtf" }, "The option --hrtf needs a value." },
    };
    for (const auto& [args, sentence] : bad)
    {
        EXPECT_FALSE (parses (args, o, error)) << args.joinIntoString (" ");
        EXPECT_EQ (error, sentence);
    }
}

TEST (RenderHead, RendersThroughTheGivenHeadOrRefusesItWithItsSentence)
{
    if (! bnrltest::builtInBlob().exists())
        GTEST_SKIP() << "the built-in data set is not available";
    const auto folder = makeUniqueTempFolder ("aurolen-render-head");
    const auto mine = bnrltest::FakeSofa::write (folder, "mine.sofa", "Mine");
    const auto notSofa = folder.getChildFile ("notes.sofa");
    notSofa.replaceWithText ("hello");
    bnrltest::FakeSofa fake;

    BNRLProcessor builtIn, other, refused;
    for (auto* p : { &builtIn, &other, &refused })
    {
        // All three processors load heads through the fake converter, so it, not a real SOFA
        // reader, judges both the file written above and the text file.
        p->heads.useConverter (fake.converter());
        RenderOptions o;
        juce::String error;
        ASSERT_TRUE (parses ({ "--direction", "90" }, o, error));
        // An empty string from apply means the options were accepted. --direction 90 places the
        // source on the right for every processor.
        EXPECT_EQ (RenderSetup::apply (*p, o), juce::String());
    }

    RenderOptions withHead, withBadHead;
    juce::String error;
    ASSERT_TRUE (parses ({ "--hrtf", mine.getFullPathName().toRawUTF8() }, withHead, error));
    ASSERT_TRUE (parses ({ "--hrtf", notSofa.getFullPathName().toRawUTF8() }, withBadHead, error));
    EXPECT_EQ (RenderSetup::applyHead (other, withHead), juce::String());
    // A refused head returns the converter's refusal sentence unchanged.
    EXPECT_EQ (RenderSetup::applyHead (refused, withBadHead), juce::String (bnrltest::FakeSofa::refusal));

    // The built-in head hears a source on the right louder on the right; the mirrored one on the
    // left; a refused head leaves the built-in one playing.
    const auto [bl, br] = earLevels (builtIn);
    const auto [ol, orr] = earLevels (other);
    const auto [rl, rr] = earLevels (refused);
    // 1.4 is the least ratio demanded between the louder and the quieter ear.
    EXPECT_GT (br, 1.4 * bl);
    EXPECT_GT (ol, 1.4 * orr);
    // The tolerance is relative, one part in a million of the built-in level, so the refused
    // processor must sound like the built-in one.
    EXPECT_NEAR (rl, bl, 1.0e-6 * bl);
    EXPECT_NEAR (rr, br, 1.0e-6 * br);
    folder.deleteRecursively();
}
