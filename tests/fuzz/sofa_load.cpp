// Feeds arbitrary bytes to the SOFA reader, as a user's file would reach it. libmysofa has had
// memory-safety faults on malformed files; anything that gets through must be a usable head.
#include "dsp/SofaReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    bnrl::SofaReader::Measurements m;
    std::string error;
    if (! bnrl::SofaReader::read (data, size, m, error))
    {
        if (error.empty() || ! m.responses.empty() || m.rate != 0.0)
            __builtin_trap(); // a refusal says why and leaves nothing behind
        return 0;
    }
    if (! error.empty() || m.responses.size() < 50 || ! (m.rate >= bnrl::SofaReader::lowestRate)
        || ! (m.rate <= bnrl::SofaReader::highestRate))
        __builtin_trap();
    const auto length = m.responses.front().left.size();
    for (const auto& r : m.responses)
    {
        if (! (r.azimuth >= 0.0 && r.azimuth < 360.0) || ! (r.elevation >= -90.0 && r.elevation <= 90.0))
            __builtin_trap();
        if (r.left.size() != length || r.right.size() != length || length == 0)
            __builtin_trap();
        for (size_t n = 0; n < length; ++n)
            if (! std::isfinite (r.left[n]) || ! std::isfinite (r.right[n]))
                __builtin_trap();
    }
    return 0;
}

