#pragma once

#include "BlobWriter.h"
#include "MeasuredSet.h"

#include <string>

// The plug-in's built-in data set made from the KEMAR measurements: equalised, regridded onto
// the format's rings, timed so the front pair peaks at the plug-in's latency, windowed and
// levelled. Also hands out any measured response in that same frame (delay, window and level),
// so the grid and the plug-in's output can be judged against the measurements themselves.
class BuiltInSet
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int taps = 224;
    static constexpr int frontPeakTap = 83; // the plug-in's latency at 48 kHz

    static const std::vector<BlobWriter::Ring>& gridRings();

    // Reads and equalises the measurements, fills the grid, and fixes the delay and the level.
    bool make (const std::string& sofaPath, std::string& error);

    const MeasuredSet& measured() const { return set; }
    const std::vector<MeasuredSet::Pair>& grid() const { return pairs; }
    int leadDelay() const { return lead; }
    double level() const { return gain; }

    // A measured direction (index into measured().responses()) as the grid would hold it.
    MeasuredSet::Pair inBlobFrame (size_t measuredIndex) const;
    // The grid's own interpolation of any direction, in the blob's frame.
    MeasuredSet::Pair interpolatedInBlobFrame (double azimuth, double elevation) const;

    // Writes the blob; false with an error when the front peak would move.
    bool write (const std::string& outPath, std::string& error, std::string& summary) const;

private:
    MeasuredSet::Pair framed (MeasuredSet::Pair pair) const;

    MeasuredSet set;
    std::vector<MeasuredSet::Pair> pairs;
    int lead = 0;
    double gain = 1.0;
};
