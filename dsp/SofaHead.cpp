/*
 * Checks SOFA measurements and converts them through HeadConverter into a block of direction data.
 * The room section copied from the built-in blob is appended, so the result pairs the new head's
 * directions with the built-in rooms. Both public convert overloads end in converted. It refuses
 * with a one-sentence error on a damaged built-in blob, unusable measurements or a failed
 * conversion. Running out of memory also becomes a refusal.
 */
#include "dsp/SofaHead.h"

#include "dsp/HeadConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace bnrl
{
namespace
{
// Directions within this many degrees of the horizontal plane count as on it.

uint32_t u32At (const uint8_t* p)
{
    // Assembled little-endian, whatever the host's byte order.
    return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24;
}

// The room section of a blob (room header and records), or false when the blob is not one.
bool roomSection (const void* blob, size_t size, size_t& offset)
{
    const auto* bytes = static_cast<const uint8_t*> (blob);
    if (blob == nullptr || size < 28 || std::memcmp (bytes, "GYHR", 4) != 0)
        return false;
    // Counts read at offsets 12, 20 and 24 size the sections that come before the rooms.
    const auto taps = (uint64_t) u32At (bytes + 12);
    const auto directions = (uint64_t) u32At (bytes + 20);
    const auto rings = (uint64_t) u32At (bytes + 24);
    // For example, taps 256, directions 1000 and rings 3 give 28 + 24 + 4 + 1000 * 1028 = 1028056.
    const auto start = 28 + 8 * rings + 4 + directions * (4 + 4 * taps);
    // At least 12 bytes must follow the start of the room section.
    if (taps > 65536 || directions > 65536 || rings > 65536 || start + 12 > size)
        return false;
    offset = (size_t) start;
    return true;
}

// Whether the measurements surround the listener on the horizontal plane, with no gap wider
// than the grid can bridge.
bool coversHorizontalPlane (const SofaReader::Measurements& m)
{
    std::vector<std::pair<double, double>> directions;
    for (const auto& r : m.responses)
        directions.emplace_back (r.azimuth, r.elevation);
    return SofaReader::coversHorizontalPlane (directions);
}

SofaHead::Result refused (std::string sentence)
{
    SofaHead::Result result;
    result.error = std::move (sentence);
    return result;
}

bool usable (const SofaReader::Measurements& m, std::string& error)
{
    // Written as a negated range test so that a NaN rate also fails.
    if (! (m.rate >= SofaReader::lowestRate && m.rate <= SofaReader::highestRate))
    {
        error = "The file's sample rate is outside 8 to 384 kHz.";
        return false;
    }
    if (m.responses.size() < SofaHead::leastDirections)
    {
        error = "The file holds fewer than " + std::to_string (SofaHead::leastDirections) + " directions.";
        return false;
    }
    // The first response's length is the one all others must match; a length of zero fails on the
    // first pass.
    const auto length = m.responses.front().left.size();
    for (const auto& r : m.responses)
    {
        if (length == 0 || r.left.size() != length || r.right.size() != length)
        {
            error = "The file's responses are empty or of different lengths.";
            return false;
        }
        if (! std::isfinite (r.azimuth) || ! std::isfinite (r.elevation))
        {
            error = "The file has a direction that is not a number.";
            return false;
        }
        for (const auto* ear : { &r.left, &r.right })
            for (auto v : *ear)
                if (! std::isfinite (v))
                {
                    error = "The file's responses contain samples that are not numbers.";
                    return false;
                }
    }
    // Checked last, once every direction is known to be finite.
    if (! coversHorizontalPlane (m))
    {
        error = "The file's directions do not surround the listener on the horizontal plane.";
        return false;
    }
    return true;
}

SofaHead::Result converted (const SofaReader::Measurements& measurements, SofaHead::Equalisation equalisation,
                            const void* builtIn, size_t builtInSize)
{
    size_t rooms = 0;
    // The built-in blob is checked first, so a damaged one is reported whatever file was given.
    if (! roomSection (builtIn, builtInSize, rooms))
        return refused ("The built-in head is damaged.");
    std::string error;
    if (! usable (measurements, error))
        return refused (error);

    MeasuredSet set;
    set.load (measurements, HeadConverter::rate);
    // Equalisation follows loading at the converter's rate and comes before the head is made.
    if (equalisation == SofaHead::Equalisation::diffuseField)
        set.equalise (HeadConverter::diffuseFieldFilter (set));
    HeadConverter converter;
    BlobWriter blob;
    HeadConverter::Written written;
    if (! converter.make (set, error) || ! converter.writeDirections (blob, true, written, error))
        return refused ("The file's responses cannot be made into a head: " + error + ".");

    SofaHead::Result result;
    result.blob = blob.bytes();
    const auto* bytes = static_cast<const uint8_t*> (builtIn);
    // The new head's directions are followed by the built-in blob's bytes from the room section to
    // its end.
    result.blob.insert (result.blob.end(), bytes + rooms, bytes + builtInSize);
    result.name = measurements.name;
    return result;
}
} // namespace

SofaHead::Result SofaHead::convert (const SofaReader::Measurements& measurements, Equalisation equalisation,
                                    const void* builtIn, size_t builtInSize)
{
    try
    {
        // Only memory exhaustion becomes a refusal; other exceptions pass to the caller.
        return converted (measurements, equalisation, builtIn, builtInSize);
    }
    catch (const std::bad_alloc&)
    {
        return refused ("There is not enough memory to convert the file.");
    }
}

SofaHead::Result SofaHead::convert (const void* data, size_t size, Equalisation equalisation, const void* builtIn,
                                    size_t builtInSize)
{
    SofaReader::Measurements measurements;
    std::string error;
    try
    {
        // A read failure keeps the reader's own sentence.
        if (! SofaReader::read (data, size, measurements, error))
            return refused (error);
    }
    catch (const std::bad_alloc&)
    {
        return refused ("There is not enough memory to read the file.");
    }
    // Outside the try, because the other overload catches its own allocation failures.
    return convert (measurements, equalisation, builtIn, builtInSize);
}
} // namespace bnrl
