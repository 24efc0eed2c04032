/*
 * Renders a whole audio file through a plug-in processor offline and writes the stereo result. run
 * checks the input, sets the bus layout, attaches a play head and prepares the processor, then
 * loops over blocks. In each block, readInput fills the buffer from the file or with silence, and
 * processSplitAtChanges calls processBlock once per stretch between automation changes. The
 * samples past the reported latency go through trackPeaks and on to the writer. Once the processor
 * has been prepared, it is released and its play head detached at the end, including after a write
 * error.
 */
#include "tools/aurolen-render/OfflineRender.h"

#include <cmath>

bool OfflineRender::setLayout (juce::AudioProcessor& processor, int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    // Any count other than 1 asks for stereo; run has already refused counts outside 1 and 2.
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return processor.setBusesLayout (layout);
}

void OfflineRender::readInput (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& input,
                               juce::AudioBuffer<float>& block, juce::int64 position, int numSamples)
{
    // Clearing the block first leaves silence wherever the file has run out, so the latency and
    // tail stretches past its end are fed zeros.
    block.clear();
    // Example: a 1000-sample file read at position 960 for 64 samples gives available 40, so 40
    // samples come from the file and the last 24 stay zero.
    const juce::int64 available = juce::jmax ((juce::int64) 0, reader.lengthInSamples - position);
    const int fromFile = (int) juce::jmin ((juce::int64) numSamples, available);
    if (fromFile <= 0)
        return;
    // input has as many channels as the file, so a mono file fills only channel 0 of block and
    // leaves channel 1 silent.
    reader.read (&input, 0, fromFile, position, true, true);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, input, ch, 0, fromFile);
}

// Peaks accumulate into peak[0] and peak[1] across calls, so the caller must start them at zero;
// NaN and infinite samples are skipped.
void OfflineRender::trackPeaks (const juce::AudioBuffer<float>& block, int start, int numSamples, float* peak)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* data = block.getReadPointer (ch, start);
        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (data[i]))
                peak[ch] = juce::jmax (peak[ch], std::abs (data[i]));
    }
}

void OfflineRender::processSplitAtChanges (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block,
                                           juce::int64 position, RenderPlayHead& playHead,
                                           const RenderAutomation* automation)
{
    juce::MidiBuffer midi;
    const int n = block.getNumSamples();
    // Without automation each block is a single part. With automation, each part runs from the
    // current sample to the next change, capped at the block's end, and the values for its first
    // sample are applied before it is processed.
    for (int start = 0; start < n;)
    {
        int length = n - start;
        if (automation != nullptr && ! automation->isEmpty())
        {
            automation->applyAt (position + start);
            // nextChange never returns less than one past its start, so length is at least 1 and
            // the loop always advances.
            length = (int) (automation->nextChange (position + start, position + n) - position - start);
        }
        // part refers into block's own channel memory at offset start, so the processor writes its
        // output in place.
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, start, length);
        playHead.moveTo (position + start);
        midi.clear();
        processor.processBlock (part, midi);
        start += length;
    }
}

OfflineRender::Result OfflineRender::run (juce::AudioProcessor& processor, juce::AudioFormatReader& reader,
                                          juce::AudioFormatWriter& writer, int blockSize,
                                          const RenderPlayHead::Transport& transport, const Progress& progress,
                                          const RenderAutomation* automation)
{
    Result result;
    const int inputChannels = (int) reader.numChannels;
    const double rate = reader.sampleRate;
    // Everything is checked before the processor is touched, so a refused input leaves it
    // unprepared.
    if (inputChannels < 1 || inputChannels > 2 || rate <= 0.0 || blockSize < 1)
    {
        result.error = "Only mono or stereo input at a valid sample rate can be rendered.";
        return result;
    }
    if (! setLayout (processor, inputChannels))
    {
        result.error = "The plug-in does not accept a " + juce::String (inputChannels == 1 ? "mono" : "stereo")
                       + " input.";
        return result;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    RenderPlayHead playHead (transport, rate);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    // Latency and tail are read only after prepareToPlay; negative reports count as zero.
    result.latencySamples = juce::jmax (0, processor.getLatencySamples());
    // Example: a 0.1 s tail at 44100 Hz gives 4410 samples, and any fraction of a sample rounds
    // up.
    result.tailSamples = juce::jmax (0, (int) std::ceil (processor.getTailLengthSeconds() * rate));
    result.outputSamples = reader.lengthInSamples + result.tailSamples;
    // The processor runs for latency extra samples; the leading ones are dropped below, so the
    // written length is outputSamples.
    const juce::int64 total = result.latencySamples + result.outputSamples;

    juce::AudioBuffer<float> input (inputChannels, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (juce::int64 position = 0; position < total && result.error.isEmpty(); position += blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, total - position);
        readInput (reader, input, block, position, n);
        // Shrinks block to the n valid samples without clearing or reallocating, so processing and
        // writing see only those; it is restored to blockSize after writing.
        block.setSize (2, n, true, false, true);
        processSplitAtChanges (processor, block, position, playHead, automation);

        // Output sample k is the processor's sample k + latency.
        const juce::int64 first = juce::jmax (position, (juce::int64) result.latencySamples);
        // Example: latency 100 with blockSize 64 gives a negative count for the block at 0, so
        // nothing is written; the block at 64 skips 36 and writes 28.
        const int skip = (int) (first - position);
        const int count = n - skip;
        if (count > 0)
        {
            trackPeaks (block, skip, count, result.peak);
            // A failed write sets the error, which ends the loop at its next check.
            if (! writer.writeFromAudioSampleBuffer (block, skip, count))
                result.error = "Writing the output failed; the disk may be full.";
        }
        block.setSize (2, blockSize, true, false, true);
        if (progress)
            progress ((double) (position + n) / (double) total);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return result;
}
