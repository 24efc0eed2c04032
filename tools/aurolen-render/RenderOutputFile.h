#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The stereo WAV the renderer writes. The audio goes to a hidden temporary file beside the
// target, which replaces the target only when everything was written, so a failed or
// interrupted render leaves no partial output (and an older OUT stays as it was).
class RenderOutputFile
{
public:
    RenderOutputFile (const juce::File& target, double sampleRate, int bitsPerSample);
    ~RenderOutputFile();

    bool isOpen() const { return audioWriter != nullptr; }
    juce::String problem() const { return openProblem; }
    juce::AudioFormatWriter& writer() { return *audioWriter; }

    // Finishes the file and moves it onto the target; an empty text on success.
    juce::String commit();

    // Why the output cannot be written to this target (it is the input, a folder, not a .wav
    // name, or its folder is missing); an empty text when it can.
    static juce::String check (const juce::File& input, const juce::File& target, const juce::String& typed);

    // Makes SIGINT, SIGTERM and SIGHUP delete the temporary file before the program ends
    // (those not ignored already).
    static void removeTemporaryOnSignal();

private:
    static bool isSameFile (const juce::File& a, const juce::File& b);
    static void remember (const juce::File& temporary);

    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> audioWriter;
    juce::String openProblem;

    JUCE_DECLARE_NON_COPYABLE (RenderOutputFile)
};
