// Feeds arbitrary bytes through everything a SOFA file a user picks goes through: reading
// (libmysofa has had memory-safety faults on malformed files) and conversion to the bank's
// format. Whatever gets through must be a usable head; whatever does not, a refusal that says why.
#include "dsp/HrirBank.h"
#include "dsp/SofaHead.h"
#include "dsp/SofaReader.h"
#include "plugin/Resources.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
bool usable (const bnrl::SofaReader::Measurements& m)
{
    if (m.responses.size() < 50 || ! (m.rate >= bnrl::SofaReader::lowestRate) || ! (m.rate <= bnrl::SofaReader::highestRate))
        return false;
    const auto length = m.responses.front().left.size();
    for (const auto& r : m.responses)
    {
        if (! (r.azimuth >= 0.0 && r.azimuth < 360.0) || ! (r.elevation >= -90.0 && r.elevation <= 90.0))
            return false;
        if (r.left.size() != length || r.right.size() != length || length == 0)
            return false;
        for (size_t n = 0; n < length; ++n)
            if (! std::isfinite (r.left[n]) || ! std::isfinite (r.right[n]))
                return false;
    }
    return true;
}
} // namespace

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
    if (! error.empty() || ! usable (m))
        __builtin_trap();

    static const auto builtIn = BNRLResources::get (bnrl::HrirBank::builtInResource);
    const auto head = bnrl::SofaHead::convert (m, bnrl::SofaHead::Equalisation::diffuseField, builtIn.data, builtIn.size);
    if (! head.ok())
    {
        if (head.error.empty())
            __builtin_trap();
        return 0;
    }
    bnrl::HrirBank bank;
    if (! bank.load (head.blob.data(), head.blob.size()))
        __builtin_trap(); // a converted head loads like the built-in one
    return 0;
}
