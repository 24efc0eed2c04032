// CPU cost of the engine per second of 48 kHz stereo audio in 512-sample blocks, and of the
// speaker filter kernels. "core_%" is the share of one core the engine needs in real time.
#include "dsp/FirPair.h"
#include "dsp/GyrelleEngine.h"
#include "plugin/Resources.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int blocksPerSecond = 94; // 48128 samples, just over one second

// Every scenario starts from these values and changes only the fields it sets itself.
GyrelleSettings baseSettings()
{
    GyrelleSettings s;
    s.direction = 0.0f;
    s.height = 0.0f;
    s.orbit = 5;
    s.sync = true;
    s.room = 0.25f;
    s.focus = 1.0f;
    s.mix = 1.0f;
    return s;
}

GyrelleSettings stillSource()
{
    auto s = baseSettings();
    s.direction = 90.0f; // a measured direction: one speaker
    s.orbit = 0;
    s.room = 0.0f;
    return s;
}

GyrelleSettings initPreset() { return baseSettings(); }

GyrelleSettings worstCase()
{
    auto s = baseSettings();
    s.orbit = 1;
    s.room = 1.0f;
    s.focus = 0.5f;
    return s;
}

void runEngine (benchmark::State& state, GyrelleSettings settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto blob = BNRLResources::get (bnrl::HrirBank::builtInResource);
    auto engine = std::make_unique<GyrelleEngine> (blob.data, blob.size);
    engine->prepare (rate, block, 2);
    // Without the built-in data the engine is not ready, so the benchmark reports an error instead
    // of timing nothing.
    if (! engine->isReady())
    {
        state.SkipWithError ("no built-in data set");
        return;
    }
    juce::AudioBuffer<float> noise (2, block * blocksPerSecond), work (2, block);
    // A fixed seed gives the same noise on every run, with samples in [-0.2, 0.2).
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));

    for (auto _ : state)
    {
        // Each block is copied afresh into `work`, so every call gets the noise as input whatever
        // `process` left in the buffer.
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            work.copyFrom (0, 0, noise, 0, b * block, block);
            work.copyFrom (1, 0, noise, 1, b * block, block);
            engine->process (work, settings);
        }
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    const double audioSeconds = block * blocksPerSecond / rate;
    // The rate flag multiplies the value by the iteration count and divides by elapsed time;
    // `kInvert` then takes the reciprocal, giving wall time per audio second times 100. For
    // example, 10 ms per iteration over 1.0027 s of audio reads as about 1.0 %.
    state.counters["core_%"] = benchmark::Counter (audioSeconds / 100.0,
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StillSourceAtAMeasuredDirection (benchmark::State& state) { runEngine (state, stillSource()); }
void BM_InitPreset (benchmark::State& state) { runEngine (state, initPreset()); }
void BM_WorstCase (benchmark::State& state) { runEngine (state, worstCase()); }

// One hop (32 samples) of a 224-tap two-ear speaker.
void runKernel (benchmark::State& state, bnrl::FirPair::Kernel kernel)
{
    constexpr int taps = 224, n = 32;
    // The history pointer is passed `taps - 1` elements in, leaving that many elements before it
    // and `2 * n + 1` from it to the end.
    std::vector<float> left (taps), right (taps), history (taps + 2 * n), outL (n), outR (n);
    juce::Random random (2);
    // A fixed seed keeps the coefficients and history the same on every run, each value in [-0.5,
    // 0.5).
    for (auto* v : { &left, &right, &history })
        for (auto& x : *v)
            x = random.nextFloat() - 0.5f;
    for (auto _ : state)
    {
        kernel (left.data(), right.data(), taps, history.data() + taps - 1, n, outL.data(), outR.data());
        benchmark::DoNotOptimize (outL.data());
        // Forces the kernel's writes to memory so the call cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    // Two ears times 224 taps times 32 samples is 14,336 multiply-accumulates per call, reported
    // per second of run time.
    state.counters["MAC/s"] = benchmark::Counter (2.0 * taps * n, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_KernelDirectForm (benchmark::State& state) { runKernel (state, bnrl::FirPair::directForm); }
void BM_KernelInUse (benchmark::State& state) { runKernel (state, bnrl::FirPair::bestKernel()); }
void BM_KernelEach (benchmark::State& state)
{
    const auto kernels = bnrl::FirPair::availableKernels();
    runKernel (state, kernels[(size_t) state.range (0)]);
}
} // namespace

BENCHMARK (BM_StillSourceAtAMeasuredDirection)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InitPreset)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WorstCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KernelDirectForm);
BENCHMARK (BM_KernelInUse);
BENCHMARK (BM_KernelEach)->DenseRange (0, (int) bnrl::FirPair::availableKernels().size() - 1);

BENCHMARK_MAIN();
