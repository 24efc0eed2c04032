#pragma once

#include "Signal.h"
#include "dsp/HrirAlignment.h"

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
        double leftArrival = 0.0, rightArrival = 0.0;
    };

    // How neighbours are lined up before they are blended.
    enum class Alignment
    {
        none,    // plain weighted sum
        onset,   // where each first reaches a quarter of its peak
        arrival, // excess delay against the minimum-phase response (bnrl::HrirAlignment)
    };

    struct Pair
    {
        Signal::Vec left, right;
    };

    // Reads a SOFA file (receiver 0 the left ear) and resamples it to the given rate.
    bool load (const std::string& path, double rate, std::string& error);

    // Filters every response by the same FIR.
    void equalise (const Signal::Vec& fir);

    // bandEdge: the band the arrival is judged on (see bnrl::HrirAlignment::Settings).
    void setAlignment (Alignment a, double bandEdge = bnrl::HrirAlignment::Settings {}.bandEdge);

    // The same set without the measurements the predicate picks (by index into responses()).
    template <typename Predicate>
    MeasuredSet without (Predicate leaveOut) const
    {
        MeasuredSet rest;
        rest.rate = rate;
        rest.alignment = alignment;
        rest.bandEdge = bandEdge;
        for (size_t i = 0; i < measured.size(); ++i)
            if (! leaveOut (i))
                rest.measured.push_back (measured[i]);
        rest.buildRings();
        return rest;
    }

    // Solid angle each measurement stands for, in the order of responses().
    std::vector<double> solidAngles() const;

    // The up to four measured neighbours blended after aligning their arrivals; the blended
    // arrival is put back as a fractional delay. Elevations below the lowest ring use the lowest ring.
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
    void findArrivals();
    void buildRings();

    std::vector<Response> measured;
    std::vector<Ring> rings;
    double rate = 0.0;
    Alignment alignment = Alignment::arrival;
    double bandEdge = bnrl::HrirAlignment::Settings {}.bandEdge;
};
