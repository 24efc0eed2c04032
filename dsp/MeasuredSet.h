#pragma once

#include "dsp/HrirAlignment.h"
#include "dsp/Signal.h"
#include "dsp/SofaReader.h"

namespace bnrl
{
// Measured head-related impulse responses, resampled and equalised, with time-aligned
// interpolation between measured directions. Azimuth counter-clockwise, elevation up, degrees.
// Sets measured on rings of equal elevation are interpolated bilinearly between the rings; any
// other grid by the nearest measurements, weighted by their angular distance.
// Arrivals are found when first needed, so a set that is equalised straight after loading is
// analysed once; one set is not for use from several threads at once.
class MeasuredSet
{
public:
    struct Response
    {
        double azimuth = 0.0, elevation = 0.0;
        Signal::Vec left, right;
    };

    // How neighbours are lined up before they are blended.
    enum class Alignment
    {
        none,    // plain weighted sum
        onset,   // where each first reaches a quarter of its peak
        arrival, // excess delay against the minimum-phase response (HrirAlignment)
    };

    struct Pair
    {
        Signal::Vec left, right;
    };

    // Takes measurements of any rate and length (all of one length) and resamples them to the
    // given rate. Long responses are first cut shortly after their main energy; short ones padded.
    void load (const SofaReader::Measurements& measurements, double rate);

    // Filters every response by the same FIR.
    void equalise (const Signal::Vec& fir);

    // bandEdge: the band the arrival is judged on (see HrirAlignment::Settings).
    void setAlignment (Alignment a, double bandEdge = HrirAlignment::Settings {}.bandEdge);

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
        rest.buildLayout();
        return rest;
    }

    // Solid angle each measurement stands for, in the order of responses().
    std::vector<double> solidAngles() const;

    // The measured neighbours blended after aligning their arrivals; the blended arrival is put
    // back as a fractional delay. Directions beyond the measured ones take the nearest measurements.
    Pair interpolated (double azimuth, double elevation) const;
    // Only the first `length` samples of it (no more than the measurements hold).
    Pair interpolated (double azimuth, double elevation, size_t length) const;

    const std::vector<Response>& responses() const { return measured; }
    double sampleRate() const { return rate; }
    // True when the set is measured on rings of equal elevation.
    bool onRings() const { return ringed; }

private:
    struct Ring
    {
        double elevation = 0.0;
        std::vector<int> members; // indices into measured, by ascending azimuth
    };

    using Weighted = std::vector<std::pair<int, double>>;

    Weighted neighbours (double azimuth, double elevation) const;
    Weighted ringNeighbours (const Ring& ring, double azimuth) const;
    Weighted nearestNeighbours (double azimuth, double elevation) const;
    std::vector<HrirAlignment::Link> arrivalLinks() const;
    void findArrivals() const;
    void buildLayout();

    std::vector<Response> measured;
    std::vector<Ring> rings;
    bool ringed = true;
    std::vector<std::vector<int>> nearest; // per measurement, its nearest others (scattered sets)
    double rate = 0.0;
    Alignment alignment = Alignment::arrival;
    double bandEdge = HrirAlignment::Settings {}.bandEdge;
    mutable std::vector<double> leftArrivals, rightArrivals; // empty until found
};
} // namespace bnrl
