#pragma once

#include "Signal.h"

#include <string>

// The measured head-related impulse responses, resampled and equalised, with time-aligned
// interpolation between measured directions. Azimuth counter-clockwise, elevation up, degrees.
class MeasuredSet
{
public:
    struct Response
    {
        double azimuth = 0.0, elevation = 0.0;
        Signal::Vec left, right;
        double leftOnset = 0.0, rightOnset = 0.0;
    };

    struct Pair
    {
        Signal::Vec left, right;
    };

    // Reads a SOFA file (receiver 0 the left ear) and resamples it to the given rate.
    bool load (const std::string& path, double rate, std::string& error);

    // Filters every response by the same FIR.
    void equalise (const Signal::Vec& fir);

    // Solid angle each measurement stands for, in the order of responses().
    std::vector<double> solidAngles() const;

    // The up to four measured neighbours blended after aligning their onsets; the blended onset is
    // put back as a fractional delay. Elevations below the lowest ring use the lowest ring.
    Pair interpolated (double azimuth, double elevation) const;

    const std::vector<Response>& responses() const { return measured; }
    double sampleRate() const { return rate; }

private:
    struct Ring
    {
        double elevation = 0.0;
        std::vector<int> members; // indices into measured, by ascending azimuth
    };

    std::vector<std::pair<int, double>> neighbours (double azimuth, double elevation) const;
    std::vector<std::pair<int, double>> ringNeighbours (const Ring& ring, double azimuth) const;
    void findOnsets();

    std::vector<Response> measured;
    std::vector<Ring> rings;
    double rate = 0.0;
};
