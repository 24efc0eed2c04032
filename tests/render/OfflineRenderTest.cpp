/*
 * Tests the offline renderer, first against a stub processor whose latency, tail and host
 * treatment are known, then against the real plug-in. The helpers write a buffer into an in-memory
 * WAV, give a reader of it to OfflineRender::run together with a WAV writer, and read the written
 * file back. Each test therefore checks the whole path from file to processor to file. The checks
 * cover latency removal, tail length, block sizes, the mono input layout, call order and the
 * transport the render play head reports.
 */
#include "support/StubProcessor.h"
#include "tools/aurolen-render/OfflineRender.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// A processor with a known latency and tail: output = input delayed by `latency`, and it logs
// what the host did to it.
class DelayProcessor : public StubProcessor
{
public:
    DelayProcessor (int delay, double tailSeconds)
        : StubProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          latency (delay), tail (tailSeconds)
    {
    }

    const juce::String getName() const override { return "Delay"; }
    bool isBusesLayoutSupported (const BusesLayout& l) const override
    {
        // Accepts a stereo output with one or two input channels, so the renderer can open it with
        // a mono input for a mono file.
        return l.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
               && l.getMainInputChannelSet().size() >= 1 && l.getMainInputChannelSet().size() <= 2;
    }
    void prepareToPlay (double rate, int block) override
    {
        log += "prepare;";
        preparedRate = rate;
        preparedBlock = block;
        inputsAtPrepare = getTotalNumInputChannels();
        // The line holds latency + 1 samples per channel, so the slot read after each write was
        // written exactly latency samples earlier. With a latency of 0 it is one slot, and input
        // passes straight through.
        line.setSize (2, latency + 1);
        line.clear();
        setLatencySamples (latency);
    }
    void releaseResources() override { log += "release;"; }
    using StubProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Logs process only on the first block after a prepare, so the log shows the order of
        // calls rather than the number of blocks.
        if (log.endsWith ("prepare;"))
            log += "process;";
        largestBlock = juce::jmax (largestBlock, buffer.getNumSamples());
        // Records the ppq position of each block when an attached play head reports one.
        if (auto* head = getPlayHead())
            if (auto pos = head->getPosition(); pos && pos->getPpqPosition())
                ppqs.push_back (*pos->getPpqPosition());
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                // Channels beyond the input count read as zero, so a mono input leaves the right
                // side silent.
                const float in = ch < getTotalNumInputChannels() ? buffer.getSample (ch, i) : 0.0f;
                line.setSample (ch, writeIndex, in);
                // Reads the oldest slot, (writeIndex + 1) modulo the length: with 84 slots and
                // writeIndex 83 it reads slot 0, written 83 samples before.
                buffer.setSample (ch, i, line.getSample (ch, (writeIndex + 1) % line.getNumSamples()));
            }
            writeIndex = (writeIndex + 1) % line.getNumSamples();
        }
    }

    double getTailLengthSeconds() const override { return tail; }

    int latency;
    double tail;
    juce::String log;
    double preparedRate = 0.0;
    int preparedBlock = 0, largestBlock = 0, inputsAtPrepare = 0;
    std::vector<double> ppqs;

private:
    juce::AudioBuffer<float> line;
    int writeIndex = 0;
};

std::unique_ptr<juce::AudioFormatReader> wavReader (const juce::AudioBuffer<float>& audio, double rate)
{
    auto block = std::make_shared<juce::MemoryBlock>();
    {
        juce::WavAudioFormat wav;
        // The writer is deleted at the end of this scope, so the WAV file is complete before it is
        // read.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            new juce::MemoryOutputStream (*block, false), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // The reader's stream does not own the block, so each block is kept in a static list for the
    // rest of the run.
    static std::vector<std::shared_ptr<juce::MemoryBlock>> keepAlive;
    keepAlive.push_back (block);
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (*block, false), true));
}

struct Rendered
{
    OfflineRender::Result result;
    juce::AudioBuffer<float> audio;
};

Rendered render (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double rate, int block,
                 RenderPlayHead::Transport transport = {})
{
    auto reader = wavReader (input, rate);
    juce::MemoryBlock out;
    Rendered r;
    {
        juce::WavAudioFormat wav;
        // Always writes two channels, whatever the input count. The writer is closed before the
        // output is read back.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (out, false), rate, 2, 32, {}, 0));
        r.result = OfflineRender::run (processor, *reader, *writer, block, transport);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> back (wav.createReaderFor (new juce::MemoryInputStream (out, false), true));
    r.audio.setSize ((int) back->numChannels, (int) back->lengthInSamples);
    back->read (&r.audio, 0, (int) back->lengthInSamples, 0, true, true);
    return r;
}

juce::AudioBuffer<float> impulses (int channels, int length, std::initializer_list<int> positions)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (int p : positions)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, p, ch == 0 ? 1.0f : -0.5f);
    return b;
}
} // namespace

TEST (OfflineRender, RemovesTheLatencyAndAppendsTheTailForEveryBlockSize)
{
    const double rate = 48000.0;
    const int length = 1000;
    for (int block : { 1, 31, 32, 33, 512, 4096 })
    {
        DelayProcessor processor (83, 0.01);
        const auto input = impulses (2, length, { 0, 500, 999 });
        // Latency 83 and a tail of 0.01 s at 48000 Hz give 480 tail samples. So 1000 + 480 samples
        // come out, and every impulse sits where it went in.
        const auto r = render (processor, input, rate, block);
        ASSERT_TRUE (r.result.error.isEmpty()) << r.result.error;
        EXPECT_EQ (r.result.latencySamples, 83);
        EXPECT_EQ (r.result.tailSamples, 480);
        ASSERT_EQ (r.audio.getNumSamples(), length + 480) << block;
        ASSERT_EQ (r.audio.getNumChannels(), 2);
        for (int i = 0; i < r.audio.getNumSamples(); ++i)
        {
            const bool pulse = i == 0 || i == 500 || i == 999;
            EXPECT_FLOAT_EQ (r.audio.getSample (0, i), pulse ? 1.0f : 0.0f) << "block " << block << " sample " << i;
            EXPECT_FLOAT_EQ (r.audio.getSample (1, i), pulse ? -0.5f : 0.0f) << "block " << block << " sample " << i;
        }
        // The renderer never hands over more than the prepared block size, and it prepares with
        // the block size asked for.
        EXPECT_LE (processor.largestBlock, block);
        EXPECT_EQ (processor.preparedBlock, block);
    }
}

TEST (OfflineRender, DrivesTheProcessorLikeAHostWithAMonoLayoutForMonoFiles)
{
    DelayProcessor processor (0, 0.0);
    const auto input = impulses (1, 300, { 10 });
    const auto r = render (processor, input, 44100.0, 64);
    ASSERT_TRUE (r.result.error.isEmpty());
    // One prepare, then processing, then one release, in that order. With no transport given, no
    // play head is attached.
    EXPECT_EQ (processor.log, "prepare;process;release;");
    EXPECT_DOUBLE_EQ (processor.preparedRate, 44100.0);
    EXPECT_EQ (processor.inputsAtPrepare, 1);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getPlayHead(), nullptr);
    ASSERT_EQ (r.audio.getNumSamples(), 300);
    EXPECT_FLOAT_EQ (r.audio.getSample (0, 10), 1.0f);
    EXPECT_FLOAT_EQ (r.audio.getSample (1, 10), 0.0f); // the delay leaves the missing side silent
    EXPECT_FLOAT_EQ (r.result.peak[0], 1.0f);
    EXPECT_FLOAT_EQ (r.result.peak[1], 0.0f);
}

TEST (OfflineRender, ThePlayHeadMovesOnlyWhilePlaying)
{
    // 48000 samples in blocks of 12000 give four blocks. At 90 BPM a 0.25 s block is 0.375 quarter
    // notes, so a playing transport from ppq 8 reports 8, 8.375, 8.75 and 9.125, and a stopped one
    // reports 8 each time.
    const auto input = impulses (2, 48000, {});
    for (bool playing : { false, true })
    {
        DelayProcessor processor (0, 0.0);
        render (processor, input, 48000.0, 12000, { 90.0, 3, 4, playing, 8.0 });
        ASSERT_EQ (processor.ppqs.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (processor.ppqs[i], playing ? 8.0 + 0.375 * (double) i : 8.0, 1.0e-9) << i;
    }
}

TEST (OfflineRender, ReportsTransportAsAHostWould)
{
    RenderPlayHead head ({ 100.0, 6, 8, true, 4.0 }, 48000.0);
    // Starting at ppq 4 and moving 5 quarter notes gives 9. In 6/8 a bar is 3 quarter notes, so 9
    // is the start of bar 3.
    head.moveTo (48000 * 3); // 3 s at 100 BPM = 5 quarter notes
    const auto pos = head.getPosition();
    ASSERT_TRUE (pos.hasValue());
    EXPECT_DOUBLE_EQ (*pos->getBpm(), 100.0);
    EXPECT_EQ (pos->getTimeSignature()->numerator, 6);
    EXPECT_EQ (pos->getTimeSignature()->denominator, 8);
    EXPECT_NEAR (*pos->getPpqPosition(), 9.0, 1.0e-9);
    EXPECT_NEAR (*pos->getPpqPositionOfLastBarStart(), 9.0, 1.0e-9); // bars of 3 quarter notes
    EXPECT_EQ (*pos->getBarCount(), 3);
    EXPECT_TRUE (pos->getIsPlaying());
    // The sample time includes the start position: 4 quarter notes at 100 BPM are 2.4 s, or 115200
    // samples at 48000 Hz.
    EXPECT_EQ (*pos->getTimeInSamples(), 48000 * 3 + 115200);
}

TEST (OfflineRender, ThePlugInRendersFiniteAudioOfTheInputLengthPlusItsTail)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const double rate = 44100.0;
    juce::AudioBuffer<float> input (1, 22050);
    juce::Random random (7);
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, 0.5f * std::sin (0.05f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
    const auto r = render (*processor, input, rate, 441, { 100.0, 4, 4, true, 0.0 });
    ASSERT_TRUE (r.result.error.isEmpty()) << r.result.error;
    // The plug-in's tail is 0.25 s, so ceil (0.25 × 44100) = 11025 samples follow the 22050 input
    // samples.
    EXPECT_EQ (r.audio.getNumSamples(), 22050 + (int) std::ceil (0.25 * rate));
    EXPECT_EQ (r.result.latencySamples, processor->getLatencySamples());
    float energy = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < r.audio.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (r.audio.getSample (ch, i)));
            energy += r.audio.getSample (ch, i) * r.audio.getSample (ch, i);
        }
    EXPECT_GT (energy, 1.0f);
    EXPECT_GT (r.result.peak[0], 0.01f);
    EXPECT_GT (r.result.peak[1], 0.01f);
}

TEST (OfflineRender, ThePlugInsDryAndBypassedPathsComeOutAlignedWithTheInput)
{
    // Both the dry path (mix 0) and bypass must come out aligned. After latency removal, the
    // impulse at 2000 stays the loudest sample on each channel, at about its input level.
    for (auto [id, normalised] : { std::pair { "mix", 0.0f }, { "bypass", 1.0f } })
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged && ranged->getParameterID() == id)
                ranged->setValueNotifyingHost (normalised);
        const auto input = impulses (2, 4000, { 2000 });
        const auto r = render (*processor, input, 48000.0, 256);
        ASSERT_TRUE (r.result.error.isEmpty());
        EXPECT_GT (r.result.latencySamples, 0) << "the plug-in reports a latency to remove";
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* data = r.audio.getReadPointer (ch);
            const auto loudest = std::max_element (data, data + r.audio.getNumSamples(),
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (loudest - data, 2000) << id << " channel " << ch;
            EXPECT_NEAR (std::abs (*loudest), ch == 0 ? 1.0f : 0.5f, 0.05f) << id << " channel " << ch;
        }
    }
}
