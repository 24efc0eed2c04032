#pragma once

#include "dsp/Signal.h"

#include <cstdint>
#include <string>

namespace bnrl
{
// Writes the "GYHR" version 1 blob: little-endian header, ring table, direction records and
// room records, each channel as i16 samples with a shared scale and a per-record gain.
class BlobWriter
{
public:
    struct Ring
    {
        float elevation = 0.0f;
        int count = 0;
    };

    // A channel pair quantised to i16 so that sample x gain x scale restores it.
    struct Quantised
    {
        float gain = 0.0f;
        std::vector<int16_t> left, right;
    };

    // Gain chosen so the pair's peak uses the full i16 range; the gain is rounded up to a
    // multiple of 2^-16 so it survives as an exact float and never overflows a sample.
    static Quantised quantised (const Signal::Vec& left, const Signal::Vec& right, float scale);
    static Signal::Vec restored (const std::vector<int16_t>& samples, float scale);

    void header (int taps, int directions, const std::vector<Ring>& rings, float sampleScale);
    void direction (const Quantised& pair);
    void roomHeader (int count, int length, float roomScale);
    void room (float azimuth, const Quantised& pair);

    const std::vector<uint8_t>& bytes() const { return out; }
    bool save (const std::string& path) const;

private:
    void u32 (uint32_t v);
    void f32 (float v);
    void samples (const std::vector<int16_t>& s);

    std::vector<uint8_t> out;
};
} // namespace bnrl
