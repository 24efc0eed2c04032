#pragma once

#include "dsp/HeadConverter.h"

#include <string>

// The plug-in's built-in data set made from the KEMAR measurements: equalised, then put through
// the same conversion as any head (bnrl::HeadConverter). Also hands out any measured response
// in that same frame (delay, window and level), so the grid and the plug-in's output can be
// judged against the measurements themselves.
class BuiltInSet
{
public:
    static constexpr double rate = bnrl::HeadConverter::rate;
    static constexpr int taps = bnrl::HeadConverter::taps;
    static constexpr int frontPeakTap = bnrl::HeadConverter::frontPeakTap;

    // Reads and equalises the measurements, fills the grid, and fixes the delay and the level.
    bool make (const std::string& sofaPath, std::string& error);

    const bnrl::MeasuredSet& measured() const { return set; }
    const std::vector<bnrl::MeasuredSet::Pair>& grid() const { return converter.grid(); }
    int leadDelay() const { return converter.leadDelay(); }
    double level() const { return converter.level(); }

    // A measured direction (index into measured().responses()) as the grid would hold it.
    bnrl::MeasuredSet::Pair inBlobFrame (size_t measuredIndex) const;
    // The grid's own interpolation of any direction, in the blob's frame.
    bnrl::MeasuredSet::Pair interpolatedInBlobFrame (double azimuth, double elevation) const;

    // Writes the blob; false with an error when the front peak would move.
    bool write (const std::string& outPath, std::string& error, std::string& summary) const;

private:
    bnrl::MeasuredSet set;
    bnrl::HeadConverter converter;
};
