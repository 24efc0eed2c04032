// Cost of loading a head a second time: the same SOFA file (or the same content under another
// name, or a second instance) is read, hashed, found in the process-wide cache, prepared from the
// shared rate cache and offered to the engine, with no conversion. The first, converting load is
// measured once for scale.
#include "plugin/HeadLoader.h"
#include "plugin/Resources.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::File kemar ("/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa");

struct Instance
{
    Instance()
        : engine (blob().data, blob().size), loader (engine, blob().data, blob().size)
    {
        loader.setRate (48000.0);
        engine.prepare (48000.0, 512, 2);
    }
    static BNRLResources::Data blob() { return BNRLResources::get (bnrl::HrirBank::builtInResource); }

    GyrelleEngine engine;
    HeadLoader loader;
};

void firstLoadConverting (benchmark::State& state)
{
    for (auto _ : state)
    {
        Instance instance;
        const auto error = instance.loader.loadFileNow (kemar, HeadLoader::Equalisation::none);
        if (error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
    }
}

void cachedLoad (benchmark::State& state)
{
    Instance first, second;
    if (const auto error = first.loader.loadFileNow (kemar, HeadLoader::Equalisation::diffuseField); error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        const auto error = second.loader.loadFileNow (kemar, HeadLoader::Equalisation::diffuseField);
        benchmark::DoNotOptimize (error);
    }
    state.counters["conversions"] = HeadCache::conversions();
}

void contentHash (benchmark::State& state)
{
    juce::MemoryBlock bytes;
    kemar.loadFileAsData (bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize (HeadCache::contentHash (bytes.getData(), bytes.getSize()));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.getSize());
}
} // namespace

BENCHMARK (firstLoadConverting)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (cachedLoad)->Unit (benchmark::kMicrosecond);
BENCHMARK (contentHash)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
