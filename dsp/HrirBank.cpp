/*
 * Turns the built-in blob into rings, directions and room impulses, then builds per-rate sets from
 * them for the engine. load parses the blob into the public vectors and fingerprints it. prepare
 * turns those vectors into a shared RateSet holding resampled FIRs, time-aligned responses with
 * per-ear delays, and room buffers. Sets sit in a process-wide least-recently-used cache keyed by
 * fingerprint and rate. pick works on the parsed rings alone, but roomImpulse needs a successful
 * load followed by prepare.
 */
#include "dsp/HrirBank.h"

#include "dsp/HrirAlignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace bnrl
{
namespace
{
// Two rates closer than this are treated as one, both for the no-resampling case and for cache
// lookups.
constexpr double sameRate = 1.0e-6;
// At most this many prepared sets stay cached across all banks; the oldest is dropped first.
constexpr size_t cacheCapacity = 4;
constexpr int maxTapsInFile = 4096;
constexpr int maxRooms = 8;
constexpr int maxRoomLength = 96000;
// Zeros appended after each response before resampling.
constexpr int resamplePadding = 1024;

// Sets prepared per rate, shared by every bank in the process; least recently used first.
struct RateCache
{
    // Pairs a set with the fingerprint of the blob it was built from.
    struct Entry
    {
        uint64_t dataId;
        std::shared_ptr<const HrirBank::RateSet> set;
    };

    RateCache()
    {
        // Bring JUCE's per-class leak counters to life before the cache, so they outlive
        // the sets the cache still holds at exit.
        juce::AudioBuffer<float> buffer (1, 1);
        juce::dsp::FIR::Coefficients<float>::Ptr coefficients = new juce::dsp::FIR::Coefficients<float> (1);
        juce::ignoreUnused (buffer, coefficients);
    }

    // Held for the whole of prepare's lookup and build, so concurrent prepares run one after
    // another.
    std::mutex lock;
    std::vector<Entry> sets;
};

// A function-local static, built on first use with thread-safe initialisation and destroyed at
// exit.
RateCache& rateCache()
{
    static RateCache cache;
    return cache;
}

// Little-endian reader over a byte range; every read fails once the range is exhausted.
class BlobReader
{
public:
    BlobReader (const void* data, size_t size) : bytes (static_cast<const uint8_t*> (data)), left (size) {}

    size_t remaining() const { return left; }

    // Assembles the lowest byte first, so the bytes 01 02 00 00 read as 0x0201 = 513.
    bool u32 (uint32_t& out)
    {
        if (left < 4)
            return false;
        out = (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
        advance (4);
        return true;
    }

    // Reinterprets the bits as two's complement, so 0xFFFFFFFF reads as -1.
    bool i32 (int32_t& out)
    {
        uint32_t raw = 0;
        if (! u32 (raw))
            return false;
        std::memcpy (&out, &raw, sizeof (out));
        return true;
    }

    // Reinterprets the same four bytes as an IEEE float.
    bool f32 (float& out)
    {
        uint32_t raw = 0;
        if (! u32 (raw))
            return false;
        std::memcpy (&out, &raw, sizeof (out));
        return true;
    }

    bool raw (void* out, size_t count)
    {
        if (left < count)
            return false;
        std::memcpy (out, bytes, count);
        advance (count);
        return true;
    }

    // count i16 samples, each multiplied by scale.
    bool samples (std::vector<float>& out, int count, float scale)
    {
        // The size check comes before resize, so a count larger than the remaining data allocates
        // nothing.
        if (left < (size_t) count * 2)
            return false;
        out.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            // Each sample is two bytes, low byte first; the bytes 00 80 give -32768 before
            // scaling.
            const auto word = (uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8));
            int16_t value = 0;
            std::memcpy (&value, &word, sizeof (value));
            out[(size_t) i] = (float) value * scale;
        }
        advance ((size_t) count * 2);
        return true;
    }

private:
    void advance (size_t n)
    {
        bytes += n;
        left -= n;
    }

    const uint8_t* bytes;
    size_t left;
};

struct Header
{
    int taps = 0;
    int directions = 0;
    int ringCount = 0;
};

// The header is 28 bytes: magic, version, rate, taps, a skipped reserved word, directions and ring
// count. It accepts only version 1 at 48000 Hz.
bool readHeader (BlobReader& in, Header& header)
{
    char magic[4] {};
    uint32_t version = 0, rate = 0, reserved = 0;
    int32_t taps = 0, directions = 0, ringCount = 0;
    if (! (in.raw (magic, 4) && in.u32 (version) && in.u32 (rate) && in.i32 (taps) && in.u32 (reserved)
           && in.i32 (directions) && in.i32 (ringCount)))
        return false;
    if (std::memcmp (magic, "GYHR", 4) != 0 || version != 1 || rate != 48000)
        return false;
    if (taps < 1 || taps > maxTapsInFile || ringCount < 1 || directions < 1)
        return false;
    header = { taps, directions, ringCount };
    return true;
}

// Each ring record is 8 bytes: an elevation and a count. first is the running total, so the rings
// index consecutive runs of dirs. For example, counts 1, 8 and 4 give first values of 0, 1 and 9.
// The counts must add up to exactly directions.
bool readRings (BlobReader& in, int ringCount, int directions, std::vector<HrirBank::Ring>& rings)
{
    // Refuse a table larger than the data before reserving anything for it.
    if (in.remaining() / 8 < (size_t) ringCount)
        return false;
    rings.reserve ((size_t) ringCount);
    int64_t total = 0;
    for (int r = 0; r < ringCount; ++r)
    {
        HrirBank::Ring ring;
        int32_t count = 0;
        if (! (in.f32 (ring.elevation) && in.i32 (count)) || count < 0)
            return false;
        ring.count = count;
        ring.first = (int) total;
        total += count;
        if (total > directions)
            return false;
        rings.push_back (ring);
    }
    return total == directions;
}

bool readDirections (BlobReader& in, const Header& header, const std::vector<HrirBank::Ring>& rings,
                     float scale, std::vector<HrirBank::Dir>& dirs)
{
    // Each direction record is a 4-byte gain plus two channels of taps 16-bit samples, which is 4
    // + 4 * taps bytes.
    const auto recordSize = 4 + 4 * (size_t) header.taps;
    if (in.remaining() / recordSize < (size_t) header.directions)
        return false;
    dirs.resize ((size_t) header.directions);
    for (const auto& ring : rings)
    {
        for (int i = 0; i < ring.count; ++i)
        {
            auto& dir = dirs[(size_t) (ring.first + i)];
            // Azimuths are spread evenly from 0, so a ring of 8 holds 0, 45, …, 315 degrees.
            dir.azimuth = (float) i * 360.0f / (float) ring.count;
            dir.elevation = ring.elevation;
            if (! (in.f32 (dir.gain) && in.samples (dir.left, header.taps, scale)
                   && in.samples (dir.right, header.taps, scale)))
                return false;
        }
    }
    return true;
}

// Reads one shared header of count, length and scale, then for each room an azimuth, a gain and
// both channels of length samples.
bool readRooms (BlobReader& in, std::vector<HrirBank::Room>& rooms)
{
    int32_t count = 0, length = 0;
    float scale = 0.0f;
    if (! (in.i32 (count) && in.i32 (length) && in.f32 (scale)))
        return false;
    if (count < 1 || count > maxRooms || length < 1 || length > maxRoomLength)
        return false;
    for (int r = 0; r < count; ++r)
    {
        HrirBank::Room room;
        if (! (in.f32 (room.azimuth) && in.f32 (room.gain) && in.samples (room.left, length, scale)
               && in.samples (room.right, length, scale)))
            return false;
        rooms.push_back (std::move (room));
    }
    return true;
}

// Covers the whole blob, so only byte-identical data shares cached sets.
uint64_t fingerprint (const void* data, size_t size)
{
    // FNV-1a, 64 bit.
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = static_cast<const uint8_t*> (data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// With the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
int roundHalfEven (double value)
{
    return (int) std::nearbyint (value); // default rounding mode: ties to even
}

// speed is fromRate / toRate, so 48000 to 96000 gives 0.5 and an output of n / 0.5 = 2n samples.
// The output is first made longer by the interpolator's latency, and that part is then cut off.
std::vector<float> resampled (const std::vector<float>& in, double fromRate, double toRate)
{
    if (std::abs (fromRate - toRate) < sameRate)
        return in;

    const auto speed = fromRate / toRate;
    const auto n = (int) in.size();
    std::vector<float> padded ((size_t) n + resamplePadding, 0.0f);
    std::copy (in.begin(), in.end(), padded.begin());

    const auto length = roundHalfEven (std::max ((double) n / speed, 1.0));
    const auto delay = roundHalfEven (juce::Interpolators::WindowedSinc::getBaseLatency() / speed);
    std::vector<float> out ((size_t) (delay + length));

    juce::Interpolators::WindowedSinc interpolator;
    // Past the padding the interpolator is fed zeros, so very low rates cannot read beyond it.
    interpolator.process (speed, padded.data(), out.data(), (int) out.size(), (int) padded.size(), 0);

    // Dropping the leading latency samples lines the output up with the input's first tap.
    out.erase (out.begin(), out.begin() + delay);
    // The tap count grows by 1 / speed, so multiplying by speed keeps the filter's overall gain
    // about the same.
    const auto scale = (float) speed;
    for (auto& s : out)
        s *= scale;
    return out;
}

// The interpolator is linear and starts afresh for every response, so resampling every
// response of one length is a single matrix, whose columns are the resampled unit impulses.
// Applying it is much cheaper than running the interpolator once per response.
class ImpulseResampler
{
public:
    // Builds one column per input tap by resampling a unit impulse at that tap. A length of 0
    // gives no columns, and apply then returns an empty vector.
    ImpulseResampler (size_t length, double rate)
    {
        std::vector<float> impulse (length, 0.0f);
        for (size_t i = 0; i < length; ++i)
        {
            impulse[i] = 1.0f;
            columns.push_back (resampled (impulse, HrirBank::dataRate, rate));
            impulse[i] = 0.0f;
        }
    }

    // Adds up the columns weighted by the input samples, skipping zero samples. Every column comes
    // from an input of the same length, so the first column's size fits them all.
    std::vector<float> apply (const std::vector<float>& in) const
    {
        std::vector<float> out (columns.empty() ? 0 : columns.front().size(), 0.0f);
        for (size_t i = 0; i < in.size() && i < columns.size(); ++i)
        {
            const auto x = in[i];
            if (x == 0.0f)
                continue;
            const auto* column = columns[i].data();
            for (size_t j = 0; j < out.size(); ++j)
                out[j] += x * column[j];
        }
        return out;
    }

private:
    std::vector<std::vector<float>> columns;
};

// Folds gain into the taps as they are copied.
juce::dsp::FIR::Coefficients<float>::Ptr firFrom (const std::vector<float>& taps, float gain)
{
    juce::dsp::FIR::Coefficients<float>::Ptr fir = new juce::dsp::FIR::Coefficients<float> (taps.size());
    auto* raw = fir->getRawCoefficients();
    for (size_t i = 0; i < taps.size(); ++i)
        raw[i] = taps[i] * gain;
    return fir;
}

// Finds the tap where |left| + |right| is largest; because the comparison is strict, the earliest
// tap wins a tie.
int frontPeakTap (const HrirBank::Dir& front)
{
    int best = 0;
    float bestValue = -1.0f;
    for (size_t j = 0; j < front.left.size(); ++j)
    {
        const auto value = std::abs (front.left[j]) + std::abs (front.right[j]);
        if (value > bestValue)
        {
            bestValue = value;
            best = (int) j;
        }
    }
    return best;
}

// Uses the first member, at azimuth 0, of the last ring whose elevation is exactly 0. A peak at
// tap 20 becomes 20 × 44100 / 48000 = 18.375, which rounds to 18 at 44.1 kHz. The result is 0 when
// no such ring exists.
int onsetAt (double rate, const std::vector<HrirBank::Ring>& rings, const std::vector<HrirBank::Dir>& dirs)
{
    int onset = 0;
    for (const auto& ring : rings)
        if (ring.elevation == 0.0f && ring.count > 0)
            onset = roundHalfEven (frontPeakTap (dirs[(size_t) ring.first]) * rate / HrirBank::dataRate);
    return onset;
}

// The right channel is copied only as far as the left channel's length, and the gain is applied
// after resampling.
juce::AudioBuffer<float> roomBuffer (const HrirBank::Room& room, double rate)
{
    const auto left = resampled (room.left, HrirBank::dataRate, rate);
    const auto right = resampled (room.right, HrirBank::dataRate, rate);
    juce::AudioBuffer<float> buffer (2, (int) left.size());
    buffer.copyFrom (0, 0, left.data(), (int) left.size());
    buffer.copyFrom (1, 0, right.data(), (int) std::min (left.size(), right.size()));
    buffer.applyGain (room.gain);
    return buffer;
}

// The gain is applied in float, before the widening to double.
std::vector<double> scaledToDouble (const std::vector<float>& taps, float gain)
{
    std::vector<double> out (taps.size());
    for (size_t i = 0; i < taps.size(); ++i)
        out[i] = (double) (taps[i] * gain);
    return out;
}

// Arrival of every response at the data rate, 2d left and 2d + 1 right, agreeing between
// neighbouring directions of the grid.
std::vector<double> gridArrivals (const HrirBank& bank, const std::vector<std::vector<double>>& responses)
{
    std::vector<std::vector<HrirAlignment::RingMember>> rings;
    for (const auto& ring : bank.rings)
    {
        rings.emplace_back();
        for (int i = 0; i < ring.count; ++i)
            rings.back().push_back ({ ring.first + i, (double) bank.dirs[(size_t) (ring.first + i)].azimuth });
    }
    const auto pairs = HrirAlignment::neighbourPairs (rings);
    std::vector<double> arrivals (responses.size());
    for (size_t ear = 0; ear < 2; ++ear)
    {
        std::vector<const std::vector<double>*> ears;
        for (size_t d = 0; d < bank.dirs.size(); ++d)
            ears.push_back (&responses[2 * d + ear]);
        const auto found = HrirAlignment::consistentArrivals (ears, pairs, { HrirBank::dataRate });
        for (size_t d = 0; d < found.size(); ++d)
            arrivals[2 * d + ear] = found[d];
    }
    return arrivals;
}

// Taps of a pair up to where what follows is 60 dB below the pair's energy: once the leading
// delay is gone, the tail beyond that only costs the speakers work.
size_t audibleLength (const std::vector<double>& left, const std::vector<double>& right)
{
    double total = 0.0;
    for (size_t n = 0; n < left.size(); ++n)
        total += left[n] * left[n] + right[n] * right[n];
    double tail = 0.0;
    size_t length = left.size();
    while (length > 1)
    {
        const auto n = length - 1;
        tail += left[n] * left[n] + right[n] * right[n];
        if (tail > 1.0e-6 * total)
            break;
        --length;
    }
    return length;
}

// Splits every direction into a delay per ear and a time-aligned response (see RateSet), working
// at the data rate and resampling the aligned responses like the measured ones.
void addAligned (HrirBank::RateSet& set, const HrirBank& bank, const ImpulseResampler& resampler, bool exact)
{
    std::vector<std::vector<double>> responses;
    for (const auto& dir : bank.dirs)
    {
        responses.push_back (scaledToDouble (dir.left, dir.gain));
        responses.push_back (scaledToDouble (dir.right, dir.gain));
    }
    const auto arrivals = gridArrivals (bank, responses);

    const auto ratio = set.rate / HrirBank::dataRate;
    set.aligned.reserve (responses.size());
    set.delays.reserve (responses.size());
    for (size_t d = 0; d < bank.dirs.size(); ++d)
    {
        const auto shiftL = std::max (HrirBank::shortestDelay, arrivals[2 * d] - HrirBank::alignedArrival);
        const auto shiftR = std::max (HrirBank::shortestDelay, arrivals[2 * d + 1] - HrirBank::alignedArrival);
        const auto moved = std::pair { HrirAlignment::shifted (responses[2 * d], -shiftL, (size_t) bank.taps),
                                       HrirAlignment::shifted (responses[2 * d + 1], -shiftR, (size_t) bank.taps) };
        const auto length = (double) audibleLength (moved.first, moved.second);
        const auto taps = std::max (1, (int) std::ceil (length * ratio) + (exact ? 0 : 2));
        // Handles the left ear first, then the right, which keeps the 2d / 2d + 1 order in aligned
        // and delays.
        for (const auto& [h, delay] : { std::pair { &moved.first, shiftL }, std::pair { &moved.second, shiftR } })
        {
            std::vector<float> asFloat (h->begin(), h->end());
            auto atRate = exact ? asFloat : resampler.apply (asFloat);
            atRate.resize ((size_t) std::min ((int) atRate.size(), taps));
            set.alignedMaxTaps = std::max (set.alignedMaxTaps, (int) atRate.size());
            set.aligned.push_back (firFrom (atRate, 1.0f));
            set.delays.push_back ((float) (delay * ratio));
            set.maxDelay = std::max (set.maxDelay, set.delays.back());
        }
    }
}

// At the data rate the resampler gets no columns and the taps are used as they are. The firs,
// onset, aligned responses and rooms are all filled before the set is published.
std::shared_ptr<const HrirBank::RateSet> buildSet (double rate, const HrirBank& bank)
{
    auto set = std::make_shared<HrirBank::RateSet>();
    set->rate = rate;
    set->firs.reserve (2 * bank.dirs.size());
    const auto exact = std::abs (HrirBank::dataRate - rate) < sameRate;
    const ImpulseResampler resampler (exact ? 0 : (size_t) bank.taps, rate);
    for (const auto& dir : bank.dirs)
    {
        for (const auto* ear : { &dir.left, &dir.right })
        {
            const auto taps = exact ? *ear : resampler.apply (*ear);
            set->maxTaps = std::max (set->maxTaps, (int) taps.size());
            set->firs.push_back (firFrom (taps, dir.gain));
        }
    }
    set->onset = onsetAt (rate, bank.rings, bank.dirs);
    addAligned (*set, bank, resampler, exact);
    for (const auto& room : bank.rooms)
        set->rooms.push_back (roomBuffer (room, rate));
    return set;
}

// With c = 8 and azimuth 100: p = 2.222, so i = 2 and f = 0.222. Member 2 (90°) gets 0.778 of
// weight and member 3 (135°) gets 0.222. At 350°, i = 7 and the next member wraps to 0. Weights of
// zero are skipped, and at most four entries are kept.
void addNeighbours (HrirBank::Pick& result, const HrirBank::Ring& ring, float azimuth, float weight)
{
    const auto add = [&result] (int index, float w)
    {
        if (w > 0.0f && result.count < 4)
        {
            result.index[(size_t) result.count] = index;
            result.weight[(size_t) result.count] = w;
            ++result.count;
        }
    };

    if (ring.count < 1)
        return;
    if (ring.count == 1)
    {
        add (ring.first, weight);
        return;
    }
    const auto c = ring.count;
    const auto p = (float) c * azimuth / 360.0f;
    auto i = (int) std::floor (p);
    const auto f = p - (float) i;
    // Wraps i into [0, c) even when p reaches c through float rounding.
    i = ((i % c) + c) % c;
    add (ring.first + i, (1.0f - f) * weight);
    add (ring.first + (i + 1) % c, f * weight);
}
} // namespace

// Leaves current alone; load resets it separately.
void HrirBank::clear()
{
    rings.clear();
    dirs.clear();
    rooms.clear();
    taps = 0;
    dataId = 0;
}

// Rejects a blob under 64 bytes before reading it. Parsing is header, rings, sample scale,
// directions, then rooms, and the fingerprint is taken only after every step succeeds.
bool HrirBank::load (const void* data, size_t size)
{
    clear();
    current.reset();
    if (data == nullptr || size < 64)
        return false;

    BlobReader in (data, size);
    Header header;
    float sampleScale = 0.0f;
    const auto ok = readHeader (in, header) && readRings (in, header.ringCount, header.directions, rings)
                    && in.f32 (sampleScale) && readDirections (in, header, rings, sampleScale, dirs)
                    && readRooms (in, rooms);
    if (! ok)
    {
        // Nothing relies on half a data set; an empty bank is the safe answer.
        clear();
        return false;
    }
    taps = header.taps;
    dataId = fingerprint (data, size);
    return true;
}

// A rate above highestRate drops the current set even though nothing is built. A rate matching the
// current set returns without taking the lock.
void HrirBank::prepare (double rate)
{
    if (rate > highestRate)
        current.reset();
    if (! (rate > 0.0) || ! std::isfinite (rate) || rate > highestRate || dirs.empty())
        return;
    if (current != nullptr && std::abs (rate - current->rate) < sameRate)
        return;

    auto& cache = rateCache();
    const std::lock_guard<std::mutex> guard (cache.lock);

    const auto id = dataId;
    const auto hit = std::find_if (cache.sets.begin(), cache.sets.end(), [rate, id] (const auto& entry)
                                   { return entry.dataId == id && std::abs (entry.set->rate - rate) < sameRate; });
    // A cache hit moves its entry to the back, which marks it as the most recently used.
    if (hit != cache.sets.end())
    {
        current = hit->set;
        cache.sets.erase (hit);
        cache.sets.push_back ({ id, current });
        return;
    }

    // A miss builds the set while holding the lock, then evicts from the front once more than
    // cacheCapacity entries are held.
    current = buildSet (rate, *this);
    cache.sets.push_back ({ id, current });
    if (cache.sets.size() > cacheCapacity)
        cache.sets.erase (cache.sets.begin());
}

// The elevation is clamped to the outermost rings. upper becomes the first ring after the front
// one that lies above e, and lower the ring before it. With rings at -40 and -30 and e = -35, u =
// 0.5. When no ring lies above e, only the last ring is used, with u = 0.
HrirBank::Pick HrirBank::pick (float azimuth, float elevation) const
{
    Pick result;
    if (rings.empty())
        return result;
    if (! std::isfinite (azimuth))
        azimuth = 0.0f;
    if (! std::isfinite (elevation))
        elevation = 0.0f;

    // Not std::clamp: a damaged table need not be ascending.
    const auto e = std::max (rings.front().elevation, std::min (rings.back().elevation, elevation));
    size_t upper = 1;
    while (upper < rings.size() && ! (rings[upper].elevation > e))
        ++upper;

    size_t lower = rings.size() - 1;
    float u = 0.0f;
    if (upper < rings.size())
    {
        lower = upper - 1;
        u = (e - rings[lower].elevation) / (rings[upper].elevation - rings[lower].elevation);
    }

    // Wraps the azimuth into [0, 360), so -90 becomes 270.
    auto a = std::fmod (azimuth, 360.0f);
    if (a < 0.0f)
        a += 360.0f;

    // A ring whose weight works out to zero adds nothing.
    if (1.0f - u > 0.0f)
        addNeighbours (result, rings[lower], a, 1.0f - u);
    if (upper < rings.size() && u > 0.0f)
        addNeighbours (result, rings[upper], a, u);
    return result;
}

// Returns a copy, so the caller can change it without touching the shared set.
juce::AudioBuffer<float> HrirBank::roomImpulse (int index) const
{
    return juce::AudioBuffer<float> (current->rooms[(size_t) index]);
}
} // namespace bnrl
