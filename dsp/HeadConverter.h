#pragma once

#include "dsp/BlobWriter.h"
#include "dsp/MeasuredSet.h"

#include <string>

namespace bnrl
{
// Turns a measured set into the bank's own grid and frame: regridded onto the format's rings by
// the set's time-aligned interpolation, delayed so the front pair peaks at the plug-in's latency,
// windowed to the bank's length and levelled so the front pair has unit energy per ear. The
// built-in set and heads loaded from files go through the same steps.
class HeadConverter
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int taps = 224;
    static constexpr int frontPeakTap = 83; // the plug-in's latency at 48 kHz
    static constexpr float sampleScale = 1.0f / 32768.0f;

    static const std::vector<BlobWriter::Ring>& gridRings();
    static int directionCount();
    static int frontIndex(); // straight ahead on the horizontal ring

    // Minimum-phase filter that flattens the set's solid-angle-weighted average spectrum.
    static Signal::Vec diffuseFieldFilter (const MeasuredSet& set);

    // Fills the grid from the set and fixes the delay and the level.
    bool make (const MeasuredSet& set, std::string& error);

    const std::vector<MeasuredSet::Pair>& grid() const { return pairs; }
    int leadDelay() const { return lead; }
    double level() const { return gain; }

    // Any response of the set's rate in the grid's frame: delayed, windowed and levelled.
    MeasuredSet::Pair framed (MeasuredSet::Pair pair) const;

    struct Written
    {
        int frontPeak = 0;       // tap of the quantised front pair's peak
        double runnerUpDb = 0.0; // its largest other tap against the peak
        float minGain = 0.0f, maxGain = 0.0f;
        bool settled = false;    // the peak needed settling onto its tap
    };

    // Appends the header and the direction records. Quantisation can tip a near-equal lobe of the
    // front pair up to its main peak, which would move the latency; with `settle` such a lobe is
    // lowered by the step or two it takes (far below hearing), otherwise that is an error.
    bool writeDirections (BlobWriter& blob, bool settle, Written& written, std::string& error) const;

    static double energyPerEar (const MeasuredSet::Pair& pair);
    static void scale (MeasuredSet::Pair& pair, double factor);

private:
    std::vector<MeasuredSet::Pair> pairs;
    int lead = 0;
    double gain = 1.0;
};
} // namespace bnrl
