// aurolen-render: renders an audio file through Gyrelle Aurolen from the command line.
#include "dsp/HrirBank.h"
#include "presets/Presets.h"
#include "tools/aurolen-render/OfflineRender.h"
#include "tools/aurolen-render/RenderOptions.h"
#include "tools/aurolen-render/RenderOutputFile.h"
#include "tools/aurolen-render/RenderSetup.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace
{
// Option errors exit with badUsage, file and render errors with failed; helpText prints the same
// mapping.
enum ExitCode { success = 0, failed = 1, badUsage = 2 };

// Returns the code, so callers can write "return fail (...)".
int fail (const juce::String& sentence, int code)
{
    std::fprintf (stderr, "aurolen-render: %s\n", sentence.toRawUTF8());
    return code;
}

juce::String quoted (const juce::File& f, const juce::String& typed) { return "\"" + (typed.isNotEmpty() ? typed : f.getFullPathName()) + "\""; }

juce::String helpText()
{
    auto text = RenderOptions::usage() + "\nFactory presets:\n";
    for (const auto& preset : BNRLPresets::all())
        text << "  " << preset.name << "\n";
    return text + "\nExit status: 0 rendered, 1 a file could not be read or written, 2 a bad option or value.\n";
}

juce::String dbfs (float peak)
{
    // The negated test also catches NaN and negative peaks. Example: a peak of 0.5 gives
    // 20·log10(0.5) ≈ -6.0 dBFS.
    if (! (peak > 0.0f))
        return "-inf dBFS";
    return juce::String (20.0 * std::log10 ((double) peak), 1) + " dBFS";
}

class ProgressBar
{
public:
    // The bar is drawn only when stderr is a terminal, so redirected logs get no carriage returns.
    ProgressBar() : enabled (isatty (fileno (stderr)) != 0) {}

    void show (double fraction)
    {
        // Redraws only when the whole percent changes, so at most 101 times. Example: 0.375 gives
        // 37%, and 37 × 40 / 100 = 14 filled characters.
        const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        if (! enabled || percent == shown)
            return;
        shown = percent;
        const int filled = percent * width / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), ' ').c_str(), percent);
        std::fflush (stderr);
    }

    void clear()
    {
        // Erases the line only if something was drawn, using a carriage return and the
        // clear-to-end-of-line escape.
        if (enabled && shown >= 0)
            std::fprintf (stderr, "\r\033[K");
    }

private:
    static constexpr int width = 40;
    bool enabled;
    int shown = -1;
};

juce::String checkInput (const juce::File& in, const juce::String& typed)
{
    if (! in.exists())
        return quoted (in, typed) + " does not exist.";
    if (in.isDirectory())
        return quoted (in, typed) + " is a folder, not an audio file.";
    if (access (in.getFullPathName().toRawUTF8(), R_OK) != 0)
        return quoted (in, typed) + " cannot be read: permission denied.";
    return {};
}

// Order matters: options are checked against a fresh processor before any file (exit 2); then the
// input and output are checked and the input is read; then the state is applied. The output is
// opened last, so no temporary file exists for any earlier error.
int render (const RenderOptions& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto in = cwd.getChildFile (options.input);
    const auto out = cwd.getChildFile (options.output);

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    if (auto problem = RenderSetup::checkOptions (*processor, options); problem.isNotEmpty())
        return fail (problem, badUsage);

    if (auto problem = checkInput (in, options.input); problem.isNotEmpty())
        return fail (problem, failed);
    if (auto problem = RenderOutputFile::check (in, out, options.output); problem.isNotEmpty())
        return fail (problem, failed);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (in));
    if (reader == nullptr)
        return fail (quoted (in, options.input) + " is not a WAV, AIFF or FLAC file that can be read.", failed);
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return fail (quoted (in, options.input) + " has " + juce::String (reader->numChannels)
                         + " channels; only mono and stereo files can be rendered.",
                     failed);
    // The negated rate test also rejects NaN.
    if (reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0))
        return fail (quoted (in, options.input) + " holds no audio.", failed);
    // The engine is silent above this rate; a file of silence would look like a render.
    if (reader->sampleRate > bnrl::HrirBank::highestRate)
        return fail (quoted (in, options.input) + " runs at " + juce::String (juce::roundToInt (reader->sampleRate))
                         + " Hz; the highest rate Gyrelle Aurolen renders is 384000 Hz.",
                     failed);

    // apply repeats checkOptions, which already passed, so a failure here comes from the preset
    // file and exits with failed.
    if (auto problem = RenderSetup::apply (*processor, options); problem.isNotEmpty())
        return fail (problem, failed);
    if (auto problem = RenderSetup::applyHead (*processor, options); problem.isNotEmpty())
        return fail (problem, failed);

    // floatOutput selects 32 bits per sample and the default is 24; the summary line reports the
    // same choice.
    RenderOutputFile output (out, reader->sampleRate, options.floatOutput ? 32 : 24);
    if (! output.isOpen())
        return fail ("Cannot write " + quoted (out, options.output) + ": " + output.problem(), failed);

    const RenderPlayHead::Transport transport { options.bpm, options.numerator, options.denominator,
                                                options.playing, options.startPpq };
    RenderAutomation automation;
    // Prepared at the input's rate before the run that uses it.
    automation.prepare (*processor, options.automation, reader->sampleRate);
    ProgressBar bar;
    const auto result = OfflineRender::run (*processor, *reader, output.writer(), options.blockSize, transport,
                                            [&bar] (double f) { bar.show (f); }, &automation);
    bar.clear();
    processor.reset();

    // Returning here lets the output's destructor delete the temporary file, so an older output
    // stays untouched.
    if (result.error.isNotEmpty())
        return fail (result.error, failed);
    if (auto problem = output.commit(); problem.isNotEmpty())
        return fail ("Cannot write " + quoted (out, options.output) + ": " + problem, failed);

    const double seconds = (double) result.outputSamples / reader->sampleRate;
    // Latency samples are counted as processed work. Example: 10 s of output plus 0.01 s of
    // latency in 1 s of wall time is 10.01x.
    const double processed = (double) (result.outputSamples + result.latencySamples) / reader->sampleRate;
    // The floor of 1e-6 s prevents division by zero on an instant render.
    const double speed = processed / juce::jmax (1.0e-6, result.wallSeconds);
    std::printf ("%s: %.2f s at %d Hz, %s, %.0fx real time, peaks L %s R %s\n",
                 out.getFullPathName().toRawUTF8(), seconds, (int) reader->sampleRate,
                 options.floatOutput ? "32-bit float" : "24-bit", speed, dbfs (result.peak[0]).toRawUTF8(),
                 dbfs (result.peak[1]).toRawUTF8());
    return success;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (juce::CharPointer_UTF8 (argv[i])));

    RenderOptions options;
    juce::String error;
    // Parsing and help need no JUCE initialisation, so they run before it.
    if (! options.parse (args, error))
        return fail (error, badUsage);
    if (options.help)
    {
        std::printf ("%s", helpText().toRawUTF8());
        return success;
    }

    // Installed before the output file exists; until remember stores a path, the handler deletes
    // nothing.
    RenderOutputFile::removeTemporaryOnSignal();
    juce::ScopedJuceInitialiser_GUI juce;
    return render (options);
}
