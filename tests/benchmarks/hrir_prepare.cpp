// Cost of preparing the built-in HRIR set: the first preparation at a new rate (resampling
// every response and the rooms) and a preparation served from the process-wide cache.
#include "dsp/HrirBank.h"
#include "plugin/Resources.h"

#include <benchmark/benchmark.h>

namespace
{
bnrl::HrirBank loadedBank()
{
    bnrl::HrirBank bank;
    const auto blob = BNRLResources::get (bnrl::HrirBank::builtInResource);
    bank.load (blob.data, blob.size);
    return bank;
}

void firstPrepareAtANewRate (benchmark::State& state)
{
    auto bank = loadedBank();
    double rate = 44100.0;
    for (auto _ : state)
    {
        // A rate never seen before misses the cache every time.
        rate += 1.0;
        bank.prepare (rate);
        benchmark::DoNotOptimize (bank.current);
    }
}

void cachedPrepare (benchmark::State& state)
{
    auto bank = loadedBank();
    bank.prepare (44100.0);
    bank.prepare (96000.0);
    for (auto _ : state)
    {
        // Alternate two cached rates so every call takes the lock and finds its set.
        bank.prepare (44100.0);
        bank.prepare (96000.0);
        benchmark::DoNotOptimize (bank.current);
    }
    state.SetItemsProcessed (2 * state.iterations());
}

void loadBuiltInBlob (benchmark::State& state)
{
    const auto blob = BNRLResources::get (bnrl::HrirBank::builtInResource);
    bnrl::HrirBank bank;
    for (auto _ : state)
        benchmark::DoNotOptimize (bank.load (blob.data, blob.size));
}
} // namespace

BENCHMARK (firstPrepareAtANewRate)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (cachedPrepare)->Unit (benchmark::kMicrosecond);
BENCHMARK (loadBuiltInBlob)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
