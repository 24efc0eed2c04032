// Cost of reading a SOFA file held in memory, libmysofa's child process and the checks
// included: the MIT KEMAR file (710 directions, 512 taps, 1.1 MB).
#include "dsp/SofaReader.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
void readKemar (benchmark::State& state)
{
    std::ifstream in ("/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa", std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        state.SkipWithError ("the KEMAR SOFA file is not installed");
        return;
    }
    for (auto _ : state)
    {
        bnrl::SofaReader::Measurements m;
        std::string error;
        if (! bnrl::SofaReader::read (bytes.data(), bytes.size(), m, error))
            state.SkipWithError (error.c_str());
        benchmark::DoNotOptimize (m.responses.data());
    }
}
} // namespace

BENCHMARK (readKemar)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK_MAIN();
