#pragma once

#include "dsp/SofaReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bnrl
{
// A listener's own head from a SOFA file, converted to the built-in set's format (same grid,
// length, latency anchor and loudness of the front pair), so HrirBank loads it like the
// built-in blob. The rooms are the built-in set's.
class SofaHead
{
public:
    enum class Equalisation
    {
        diffuseField,
        none,
    };

    struct Result
    {
        std::vector<uint8_t> blob; // HrirBank's format; empty when refused
        std::string name;          // what the window shows for this head
        std::string error;         // one sentence when refused
        bool ok() const { return ! blob.empty(); }
    };

    // Reads and converts a file's bytes. Any thread but the audio thread; takes up to a few
    // hundred milliseconds. `builtIn` is the built-in blob, whose rooms the new head keeps.
    static Result convert (const void* data, size_t size, Equalisation equalisation,
                           const void* builtIn, size_t builtInSize);

    // Converts measurements already read (any rate, any length, any grid of at least
    // leastDirections directions that covers the horizontal plane).
    static Result convert (const SofaReader::Measurements& measurements, Equalisation equalisation,
                           const void* builtIn, size_t builtInSize);

    static constexpr size_t leastDirections = 50;
};
} // namespace bnrl
