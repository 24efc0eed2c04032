// Cost of converting a head's measurements into the bank's format, for grids as dense as
// measured heads come: the KEMAR head on 2,354 directions at 48 kHz and on 1,250 at 44.1 kHz
// (spirals, so the scattered-grid path), and the KEMAR file's own 710 directions on rings.
#include "dsp/HrirBank.h"
#include "dsp/SofaHead.h"
#include "hrtf/KemarMeasurements.h"
#include "plugin/Resources.h"

#include <benchmark/benchmark.h>

namespace
{
void convert (benchmark::State& state, const bnrl::SofaReader::Measurements& m)
{
    if (m.responses.empty())
    {
        state.SkipWithError ("the KEMAR SOFA file is not installed");
        return;
    }
    const auto blob = BNRLResources::get (bnrl::HrirBank::builtInResource);
    for (auto _ : state)
    {
        auto head = bnrl::SofaHead::convert (m, bnrl::SofaHead::Equalisation::diffuseField, blob.data, blob.size);
        if (! head.ok())
            state.SkipWithError (head.error.c_str());
        benchmark::DoNotOptimize (head.blob.data());
    }
}

void spiralOf2354At48k (benchmark::State& state)
{
    static const auto m = bnrltest::kemarOnSpiral (2354, 48000.0);
    convert (state, m);
}

void spiralOf1250At44k (benchmark::State& state)
{
    static const auto m = bnrltest::kemarOnSpiral (1250, 44100.0);
    convert (state, m);
}

void kemarRingsAt44k (benchmark::State& state)
{
    convert (state, bnrltest::kemarMeasurements());
}
} // namespace

BENCHMARK (spiralOf2354At48k)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (spiralOf1250At44k)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (kemarRingsAt44k)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_MAIN();
