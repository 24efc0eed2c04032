/*
 * Tests RenderOutputFile in two parts. A static check refuses any target that would overwrite the
 * input or is not a writable .wav path. A writer renders into a hidden temporary file beside the
 * target and replaces the target only when commit is called. A scoped temporary folder holds each
 * test's files and is deleted together with them.
 */
#include "tools/aurolen-render/RenderOutputFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
struct Folder
{
    // createTempFile only picks a path; createDirectory turns it into the folder. The destructor
    // removes it with everything inside, even when an assertion ends the test early.
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }
    juce::File dir = juce::File::createTempFile ("render-out");
};

int filesIn (const juce::File& dir)
{
    // The first count skips hidden entries and the second adds files whose names start with a dot,
    // so a hidden temporary file is counted too.
    return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
           + dir.getNumberOfChildFiles (juce::File::findFiles, ".*");
}
} // namespace

TEST (RenderOutputFile, RefusesTheInputUnderAnyNameAndNamesThatAreNoWavFile)
{
    Folder f;
    const auto in = f.dir.getChildFile ("in.wav");
    in.replaceWithText ("x");
    f.dir.getChildFile ("sub").createDirectory();
    // A symbolic link and a hard link give the input two more names. check must see through both,
    // as well as through the sub/../in.wav path.
    symlink (in.getFullPathName().toRawUTF8(), f.dir.getChildFile ("link.wav").getFullPathName().toRawUTF8());
    link (in.getFullPathName().toRawUTF8(), f.dir.getChildFile ("hard.wav").getFullPathName().toRawUTF8());

    struct Case { juce::File target; const char* expected; };
    const Case cases[] = {
        { in, "Refusing to overwrite the input file" },
        { f.dir.getChildFile ("sub/../in.wav"), "Refusing to overwrite the input file" },
        { f.dir.getChildFile ("link.wav"), "Refusing to overwrite the input file" },
        { f.dir.getChildFile ("hard.wav"), "Refusing to overwrite the input file" },
        { f.dir.getChildFile ("sub"), "is a folder" },
        { f.dir.getChildFile ("out.flac"), "must be a .wav file" },
        { f.dir.getChildFile ("missing/out.wav"), "does not exist" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (RenderOutputFile::check (in, c.target, {}).contains (c.expected))
            << c.target.getFullPathName() << " -> " << RenderOutputFile::check (in, c.target, {});

    EXPECT_TRUE (RenderOutputFile::check (in, f.dir.getChildFile ("out.wav"), {}).isEmpty());
    // Upper-case OUT.WAV is accepted, so the extension test ignores case.
    EXPECT_TRUE (RenderOutputFile::check (in, f.dir.getChildFile ("OUT.WAV"), {}).isEmpty());
}

TEST (RenderOutputFile, ReplacesTheTargetOnlyOnCommit)
{
    Folder f;
    const auto target = f.dir.getChildFile ("out.wav");
    target.replaceWithText ("older render");
    juce::AudioBuffer<float> audio (2, 100);
    audio.clear();
    audio.setSample (1, 5, 0.5f);
    {
        // This writer is destroyed without commit, and the checks after the block expect the old
        // target unchanged and the temporary file gone.
        RenderOutputFile abandoned (target, 48000.0, 24);
        ASSERT_TRUE (abandoned.isOpen());
        abandoned.writer().writeFromAudioSampleBuffer (audio, 0, 100);
        EXPECT_EQ (filesIn (f.dir), 2); // the target and the hidden temporary file
    }
    EXPECT_EQ (target.loadFileAsString(), "older render");
    EXPECT_EQ (filesIn (f.dir), 1);

    // 24 bits are written as integers and 32 bits as floating point, as the reader checks below.
    // Each pass overwrites the target left by the one before.
    for (int bits : { 24, 32 })
    {
        {
            RenderOutputFile output (target, 44100.0, bits);
            ASSERT_TRUE (output.isOpen());
            output.writer().writeFromAudioSampleBuffer (audio, 0, 100);
            EXPECT_TRUE (output.commit().isEmpty());
        }
        EXPECT_EQ (filesIn (f.dir), 1);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, (unsigned) bits);
        EXPECT_EQ (reader->usesFloatingPointData, bits == 32);
        EXPECT_DOUBLE_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->lengthInSamples, 100);
    }
}
