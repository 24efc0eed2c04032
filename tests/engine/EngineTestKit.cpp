/*
 * Builds engines from the built-in data set, makes test signals, pushes them through an engine and
 * measures the result. A test takes an engine from builtInEngine or preparedEngine, makes input
 * with silence, noise or sine, and passes it to render. render splits the input into host-sized
 * blocks and moves the play position forward block by block. The output is then judged with rms,
 * energyDb, peak, bestLag or sineResidual. preparedEngine both builds and prepares the engine, and
 * returns null when isReady stays false so that callers can skip.
 */
#include "engine/EngineTestKit.h"
#include "support/BuiltInBlob.h"

#include <cmath>

namespace enginetest
{
GyrelleSettings stillSettings (float direction)
{
    // bpm and ppq are not set here, so they keep the GyrelleSettings defaults, and render builds
    // its block positions from those.
    GyrelleSettings s;
    s.direction = direction;
    s.height = 0.0f;
    s.orbit = 0;
    s.sync = false;
    s.room = 0.0f;
    s.focus = 1.0f;
    s.mix = 1.0f;
    s.inputDb = 0.0f;
    s.outputDb = 0.0f;
    s.bypass = false;
    return s;
}

std::unique_ptr<GyrelleEngine> builtInEngine()
{
    const auto blob = bnrltest::builtInBlob();
    return std::make_unique<GyrelleEngine> (blob.data, blob.size);
}

std::unique_ptr<GyrelleEngine> preparedEngine (double sampleRate, int maxBlock, int inputs)
{
    auto engine = builtInEngine();
    engine->prepare (sampleRate, maxBlock, inputs);
    // When the engine does not become ready, returning null lets a test skip instead of processing
    // through it.
    if (! engine->isReady())
        return nullptr;
    return engine;
}

juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    return b;
}

juce::AudioBuffer<float> noise (int channels, int samples, float level, int seed, bool sameOnBoth)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
    {
        // With sameOnBoth, only channel 0 draws from the random stream and every later channel
        // copies it, so channel 0 is the same for a given seed either way.
        if (sameOnBoth && ch > 0)
        {
            b.copyFrom (ch, 0, b, 0, 0, samples);
            continue;
        }
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    }
    return b;
}

juce::AudioBuffer<float> sine (int samples, double frequency, float level, double sampleRate)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        // The phase starts at zero, so sample 0 is 0 on both channels; for example, 500 Hz at 48
        // kHz repeats every 96 samples.
        const auto v = (float) (level * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}

juce::AudioBuffer<float> render (GyrelleEngine& engine, const juce::AudioBuffer<float>& input,
                                 GyrelleSettings settings, int blockSize, double sampleRate)
{
    juce::AudioBuffer<float> out;
    // makeCopyOf leaves the caller's buffer untouched. A mono input is widened to two channels,
    // keeping channel 0 and clearing the new one, because every view below takes two channel
    // pointers.
    out.makeCopyOf (input);
    if (out.getNumChannels() < 2)
        out.setSize (2, input.getNumSamples(), true, true);
    // A bpm of 1 or less falls back to 2 beats per second. For example, at 120 bpm and 48 kHz each
    // sample is 2/48000 beats, so a 512-sample block starts about 0.0213 beats after the previous
    // one.
    const double beatsPerSample = (settings.bpm > 1.0 ? settings.bpm / 60.0 : 2.0) / sampleRate;
    const double startPpq = settings.ppq;
    for (int start = 0; start < out.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, out.getNumSamples() - start);
        // The view aliases out's memory from start onward, so process writes straight into out;
        // the last block is shorter when the length is not a multiple of blockSize.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
        // ppq is computed from the block's start rather than accumulated, so rounding does not
        // build up across blocks.
        settings.ppq = startPpq + start * beatsPerSample;
        engine.process (view, settings);
    }
    return out;
}

double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    // An empty run gives 0 instead of dividing by zero.
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

// The 1e-30 floor turns silence into -600 dB instead of taking the log of zero.
double energyDb (const float* x, int n) { return 20.0 * std::log10 (std::max (rms (x, n), 1.0e-30)); }

float peak (const float* x, int n)
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

int bestLag (const float* a, const float* b, int n, int maxLag)
{
    int best = 0;
    double bestSum = -1.0e300;
    // The index range keeps i + lag inside [0, n). Only a strictly larger sum replaces the best,
    // so ties keep the most negative lag, and the -1e300 start means lag -maxLag is always taken
    // first. For example, if b is a delayed by 3 samples, b[i + 3] = a[i] and the result is 3.
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = std::max (0, -lag); i < std::min (n, n - lag); ++i)
            sum += (double) a[i] * b[i + lag];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

float sineResidual (const float* x, int n, double frequency, double sampleRate)
{
    // Any sine of this frequency satisfies x[i] = c·x[i-1] - x[i-2] with c = 2cos(2πf/rate),
    // whatever its amplitude or phase. For example, at a quarter of the rate c is 0 and the
    // residual is x[i] + x[i-2]. The first two samples have no history and are not checked.
    const auto c = (float) (2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * frequency / sampleRate));
    float worst = 0.0f;
    for (int i = 2; i < n; ++i)
        worst = std::max (worst, std::abs (x[i] - c * x[i - 1] + x[i - 2]));
    return worst;
}
} // namespace enginetest
