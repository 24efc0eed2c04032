#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bnrl
{
// What libmysofa reads from a SOFA file, copied out of its structures: the dimensions, the few
// attributes a head needs and the arrays as they are. Still untrusted: no size or value here
// has been checked against any other.
//
// libmysofa has had memory-safety faults and endless loops on damaged files, so it runs in a
// child process of its own, given a few seconds: a crash or a hang there is a refused file,
// never a crashed or frozen host.
class SofaRaw
{
public:
    uint32_t M = 0, R = 0, N = 0, C = 0;
    std::string convention, dataType, title, database, listener, sourceType, receiverType;
    std::vector<float> ir, sources, rates, delays, receivers;

    // On failure returns false with `error` set to one sentence and `out` left empty.
    static bool load (const void* data, size_t size, SofaRaw& out, std::string& error);
};
} // namespace bnrl
