/*
 * Converts pairs of double-valued channels to i16 with a per-pair gain, and appends a
 * little-endian binary layout to one growing byte vector that save writes to a file. Each writer
 * method only appends, so the order of calls alone sets the layout. restored reverses the sample
 * step for one channel.
 */
#include "dsp/BlobWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace bnrl
{
BlobWriter::Quantised BlobWriter::quantised (const Signal::Vec& left, const Signal::Vec& right, float scale)
{
    const auto peak = std::max (Signal::peak (left), Signal::peak (right));
    Quantised q;
    // Rounding the gain up to a multiple of 2^-16 keeps peak / step at or below 32767. For
    // example, peak 3.2767 with scale 1e-4 gives gain 1, step 1e-4 and a largest sample of 32767.
    q.gain = (float) (std::ceil (peak / (32767.0 * scale) * 65536.0) / 65536.0);
    // A silent pair has peak 0 and so gain 0. Gain 1 keeps step non-zero, and every sample becomes
    // 0.
    if (q.gain <= 0.0f)
        q.gain = 1.0f;
    const auto step = (double) q.gain * scale;
    const auto convert = [step] (const Signal::Vec& x)
    {
        std::vector<int16_t> s (x.size());
        for (size_t n = 0; n < x.size(); ++n)
            s[n] = (int16_t) std::clamp (std::lround (x[n] / step), -32767L, 32767L);
        return s;
    };
    q.left = convert (left);
    q.right = convert (right);
    return q;
}

Signal::Vec BlobWriter::restored (const std::vector<int16_t>& samples, float scale)
{
    Signal::Vec x (samples.size());
    for (size_t n = 0; n < samples.size(); ++n)
        x[n] = (double) ((float) samples[n] * scale);
    return x;
}

void BlobWriter::u32 (uint32_t v)
{
    // Least significant byte first, whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        out.push_back ((uint8_t) (v >> (8 * i)));
}

void BlobWriter::f32 (float v)
{
    uint32_t bits = 0;
    // The float's bit pattern is copied and written as a u32, so it shares the u32 byte order.
    std::memcpy (&bits, &v, sizeof (bits));
    u32 (bits);
}

void BlobWriter::samples (const std::vector<int16_t>& s)
{
    for (auto v : s)
    {
        // The cast keeps the two's-complement bits, which are written low byte first.
        const auto bits = (uint16_t) v;
        out.push_back ((uint8_t) (bits & 0xff));
        out.push_back ((uint8_t) (bits >> 8));
    }
}

void BlobWriter::header (int taps, int directions, const std::vector<Ring>& rings, float sampleScale)
{
    // Four-byte tag, then u32 fields, then one elevation and count per ring, then the shared
    // sample scale.
    out.insert (out.end(), { 'G', 'Y', 'H', 'R' });
    u32 (1);
    u32 (48000);
    u32 ((uint32_t) taps);
    u32 (24);
    u32 ((uint32_t) directions);
    u32 ((uint32_t) rings.size());
    for (const auto& ring : rings)
    {
        f32 (ring.elevation);
        u32 ((uint32_t) ring.count);
    }
    f32 (sampleScale);
}

void BlobWriter::direction (const Quantised& pair)
{
    // No sample count is written per record: gain, all left samples, then all right samples.
    f32 (pair.gain);
    samples (pair.left);
    samples (pair.right);
}

void BlobWriter::roomHeader (int count, int length, float roomScale)
{
    u32 ((uint32_t) count);
    u32 ((uint32_t) length);
    f32 (roomScale);
}

void BlobWriter::room (float azimuth, const Quantised& pair)
{
    f32 (azimuth);
    direction (pair);
}

bool BlobWriter::save (const std::string& path) const
{
    auto* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const auto written = std::fwrite (out.data(), 1, out.size(), file);
    // A failing fclose or a short write both return false.
    return std::fclose (file) == 0 && written == out.size();
}
} // namespace bnrl
