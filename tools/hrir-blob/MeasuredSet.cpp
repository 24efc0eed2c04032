/*
 * Holds the measured ear responses of a SOFA file, grouped into rings of equal elevation sorted by
 * azimuth, and predicts a response for any direction by blending the nearest measurements. load
 * reads, resamples and stores the responses, then builds the rings and finds arrivals. equalise
 * and setAlignment change the responses or the alignment and then find arrivals again, so the
 * stored arrivals follow the current filtering and mode. interpolated weights two neighbours in
 * each of the two bracketing rings, takes their arrivals (re-fitting them by cross-correlation in
 * arrival mode) and hands them to HrirAlignment's blending.
 */
#include "MeasuredSet.h"

#include "dsp/HrirAlignment.h"

#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Lets unique_ptr release the loaded file with mysofa_free on every return path.
struct SofaDeleter
{
    void operator() (MYSOFA_HRTF* h) const { mysofa_free (h); }
};

// Maps any azimuth into [0, 360): fmod keeps the sign, so -30 stays -30 and then becomes 330,
// while 725 becomes 5.
double wrapped (double azimuth)
{
    auto a = std::fmod (azimuth, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}
} // namespace

bool MeasuredSet::load (const std::string& path, double targetRate, std::string& error)
{
    int err = 0;
    std::unique_ptr<MYSOFA_HRTF, SofaDeleter> sofa (mysofa_load (path.c_str(), &err));
    if (sofa == nullptr || err != MYSOFA_OK)
    {
        error = "cannot read " + path + " (libmysofa error " + std::to_string (err) + ")";
        return false;
    }
    // R is the receiver count and C the coordinates per position; only the first sample rate value
    // is read.
    if (sofa->R != 2 || sofa->C != 3 || sofa->DataSamplingRate.elements < 1)
    {
        error = "expected two receivers and one sample rate";
        return false;
    }
    // Converts source positions to azimuth, elevation and distance in degrees, so values[3m] and
    // values[3m+1] below are azimuth and elevation.
    mysofa_tospherical (sofa.get());

    const auto fileRate = (double) sofa->DataSamplingRate.values[0];
    const auto taps = sofa->N;
    std::vector<Signal::Vec> ears;
    for (unsigned m = 0; m < sofa->M; ++m)
    {
        // DataIR runs measurement by receiver by tap, so measurement m's left ear starts at
        // m·2·taps and its right ear taps later.
        const auto* ir = sofa->DataIR.values + (size_t) m * 2 * taps;
        ears.emplace_back (ir, ir + taps);
        ears.emplace_back (ir + taps, ir + 2 * taps);
    }
    // All ears are resampled in one call so they share one length; ear 2m is the left and 2m+1 the
    // right.
    ears = Signal::resampled (ears, fileRate, targetRate);

    measured.clear();
    for (unsigned m = 0; m < sofa->M; ++m)
    {
        Response r;
        // Rounding to 1e-4 degree makes positions that differ only by float noise compare equal,
        // which buildRings needs because it groups by exact elevation; for example, 9.99999
        // becomes 10.
        r.azimuth = wrapped (std::round (sofa->SourcePosition.values[3 * m] * 1.0e4) / 1.0e4);
        r.elevation = std::round (sofa->SourcePosition.values[3 * m + 1] * 1.0e4) / 1.0e4;
        r.left = std::move (ears[2 * m]);
        r.right = std::move (ears[2 * m + 1]);
        measured.push_back (std::move (r));
    }
    // Set before findArrivals, whose arrival fit reads rate.
    rate = targetRate;
    buildRings();
    findArrivals();
    return true;
}

void MeasuredSet::buildRings()
{
    // std::map yields rings in ascending elevation, the order neighbours and solidAngles rely on.
    std::map<double, Ring> byElevation;
    for (int i = 0; i < (int) measured.size(); ++i)
        byElevation[measured[(size_t) i].elevation].members.push_back (i);
    rings.clear();
    for (auto& [elevation, ring] : byElevation)
    {
        ring.elevation = elevation;
        std::sort (ring.members.begin(), ring.members.end(), [this] (int a, int b)
                   { return measured[(size_t) a].azimuth < measured[(size_t) b].azimuth; });
        rings.push_back (ring);
    }
}

void MeasuredSet::setAlignment (Alignment a, double edge)
{
    alignment = a;
    bandEdge = edge;
    findArrivals();
}

// Arrival mode fits each ear's arrivals jointly over the neighbour pairs that HrirAlignment
// derives from the rings. Onset mode takes each response's own Signal::onset. None leaves every
// arrival at zero, so blending is a plain weighted sum.
void MeasuredSet::findArrivals()
{
    if (alignment == Alignment::arrival)
    {
        std::vector<std::vector<bnrl::HrirAlignment::RingMember>> members;
        for (const auto& ring : rings)
        {
            members.emplace_back();
            for (auto m : ring.members)
                members.back().push_back ({ m, measured[(size_t) m].azimuth });
        }
        const auto pairs = bnrl::HrirAlignment::neighbourPairs (members);
        // These pointers into measured stay valid because measured is not resized before the
        // results are written back.
        std::vector<const Signal::Vec*> lefts, rights;
        for (const auto& r : measured)
        {
            lefts.push_back (&r.left);
            rights.push_back (&r.right);
        }
        const bnrl::HrirAlignment::Settings settings { rate, bandEdge };
        const auto left = bnrl::HrirAlignment::consistentArrivals (lefts, pairs, settings);
        const auto right = bnrl::HrirAlignment::consistentArrivals (rights, pairs, settings);
        for (size_t i = 0; i < measured.size(); ++i)
        {
            measured[i].leftArrival = left[i];
            measured[i].rightArrival = right[i];
        }
        return;
    }
    for (auto& r : measured)
    {
        const auto onsets = alignment == Alignment::onset;
        r.leftArrival = onsets ? Signal::onset (r.left) : 0.0;
        r.rightArrival = onsets ? Signal::onset (r.right) : 0.0;
    }
}

// Convolution lengthens each response by fir.size() - 1 samples. Arrivals are found again because
// the filtered shapes are what they are found from.
void MeasuredSet::equalise (const Signal::Vec& fir)
{
    for (auto& r : measured)
    {
        r.left = Signal::convolved (r.left, fir);
        r.right = Signal::convolved (r.right, fir);
    }
    findArrivals();
}

// Each ring covers the band between the midpoints to its neighbours; the lowest extends half a
// spacing below itself and the highest reaches 90. The band's area, 2π(sin above − sin below), is
// shared equally among the ring's members. For example, with rings at -40 and -30 the lowest spans
// -45 to -35.
std::vector<double> MeasuredSet::solidAngles() const
{
    std::vector<double> angles (measured.size(), 0.0);
    for (size_t i = 0; i < rings.size(); ++i)
    {
        const auto below = i == 0 ? rings[i].elevation - 0.5 * (rings[1].elevation - rings[0].elevation)
                                  : 0.5 * (rings[i - 1].elevation + rings[i].elevation);
        const auto above = i + 1 == rings.size() ? 90.0 : 0.5 * (rings[i].elevation + rings[i + 1].elevation);
        const auto band = 2.0 * pi * (std::sin (above * pi / 180.0) - std::sin (below * pi / 180.0));
        for (auto m : rings[i].members)
            angles[(size_t) m] = band / (double) rings[i].members.size();
    }
    return angles;
}

// Returns the two members bracketing the azimuth, with linear weights over their gap, wrapping
// across 0/360. For example, with members at 0, 90, 180 and 270 and azimuth 300: i is the 270
// member and j the 0 member, span wraps to 90 and offset is 30, giving weights 2/3 and 1/3. A
// one-member ring returns that member with weight 1.
std::vector<std::pair<int, double>> MeasuredSet::ringNeighbours (const Ring& ring, double azimuth) const
{
    const auto& members = ring.members;
    if (members.size() == 1)
        return { { members[0], 1.0 } };
    const auto a = wrapped (azimuth);
    // Last member at or below a (wrapping to the last of the ring), and the one after it.
    size_t i = members.size() - 1;
    for (size_t k = 0; k < members.size(); ++k)
        if (measured[(size_t) members[k]].azimuth <= a)
            i = k;
    const auto j = (i + 1) % members.size();
    const auto from = measured[(size_t) members[i]].azimuth;
    auto span = measured[(size_t) members[j]].azimuth - from;
    if (span <= 0.0)
        span += 360.0;
    auto offset = a - from;
    if (offset < 0.0)
        offset += 360.0;
    // The clamp keeps both weights within [0, 1].
    const auto f = std::clamp (offset / span, 0.0, 1.0);
    return { { members[i], 1.0 - f }, { members[j], f } };
}

// Clamps the elevation to the ring range, finds the first ring above it, and gives the ring below
// weight 1 − u and the one above u, each split by ringNeighbours. Zero products are dropped, so a
// direction on a ring or on a measurement gets fewer than four entries. For example, with rings at
// 0 and 10 and elevation 2.5, u is 0.25 and the lower ring gets 0.75.
std::vector<std::pair<int, double>> MeasuredSet::neighbours (double azimuth, double elevation) const
{
    const auto e = std::clamp (elevation, rings.front().elevation, rings.back().elevation);
    size_t upper = 0;
    while (upper < rings.size() && rings[upper].elevation <= e)
        ++upper;
    std::vector<std::pair<int, double>> result;
    const auto addRing = [&] (size_t ring, double weight)
    {
        if (weight <= 0.0)
            return;
        for (auto [index, w] : ringNeighbours (rings[ring], azimuth))
            if (w * weight > 0.0)
                result.emplace_back (index, w * weight);
    };
    // At or above the top ring every ring passes the <= test, so only the top ring is used.
    if (upper == rings.size())
    {
        addRing (rings.size() - 1, 1.0);
        return result;
    }
    // upper is at least 1 here, because e was clamped to at least the lowest ring's elevation.
    const auto lower = upper - 1;
    const auto u = (e - rings[lower].elevation) / (rings[upper].elevation - rings[lower].elevation);
    addRing (lower, 1.0 - u);
    addRing (upper, u);
    return result;
}

MeasuredSet::Pair MeasuredSet::interpolated (double azimuth, double elevation) const
{
    const auto length = measured.front().left.size();
    std::vector<const Signal::Vec*> lefts, rights;
    std::vector<double> leftArrivals, rightArrivals, weights;
    for (auto [index, w] : neighbours (azimuth, elevation))
    {
        const auto& r = measured[(size_t) index];
        lefts.push_back (&r.left);
        rights.push_back (&r.right);
        leftArrivals.push_back (r.leftArrival);
        rightArrivals.push_back (r.rightArrival);
        weights.push_back (w);
    }
    if (alignment == Alignment::arrival)
    {
        // Neighbours are lined up on the heaviest by their cross-correlation with it, which
        // matches nearby responses more closely than any two arrivals found apart.
        const auto ref = (size_t) (std::max_element (weights.begin(), weights.end()) - weights.begin());
        // Each non-reference neighbour's arrival becomes the reference's plus its lag against it,
        // searched up to 0.3 ms; at 48 kHz that is ceil(14.4) = 15 samples.
        const auto maxLag = (int) std::ceil (rate * 0.0003);
        for (size_t i = 0; i < weights.size(); ++i)
        {
            if (i == ref)
                continue;
            leftArrivals[i] = leftArrivals[ref] + bnrl::HrirAlignment::lag (*lefts[i], *lefts[ref], maxLag);
            rightArrivals[i] = rightArrivals[ref] + bnrl::HrirAlignment::lag (*rights[i], *rights[ref], maxLag);
        }
    }
    return { bnrl::HrirAlignment::blended (lefts, leftArrivals, weights, length),
             bnrl::HrirAlignment::blended (rights, rightArrivals, weights, length) };
}
