/*
 * Holds measured left/right impulse responses and blends them for any direction. load trims long
 * responses, resamples, pads and rounds directions, then buildLayout groups them into elevation
 * rings or, failing that, lists each measurement's four nearest others. neighbours turns a
 * direction into measurement weights through one of these two layouts. interpolated lines the
 * weighted responses up by their arrivals before HrirAlignment blends them. Arrivals are found
 * lazily: setAlignment and equalise empty leftArrivals, and the next interpolated call refills
 * both arrival lists.
 */
#include "dsp/MeasuredSet.h"

#include "dsp/Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace bnrl
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double degrees = pi / 180.0;

// Scattered sets: directions blended from this many nearest measurements, and linked to as many
// for the fit of their arrivals.
constexpr size_t blendedNeighbours = 4;
// A set is on rings when every ring short of the poles holds at least this many measurements.
constexpr size_t leastRingMembers = 6;
// Responses longer than this are cut shortly after their main energy: what the bank keeps ends
// well before, and the rest only costs time.
constexpr double longestKept = 0.012;   // seconds
constexpr double keptBeforeOnset = 0.001, keptAfterPeak = 0.010, cutFade = 0.001;
constexpr size_t shortestKept = 256; // samples at the set's rate: short responses are padded

double wrapped (double azimuth)
{
    // fmod keeps the sign of its first argument, so -30 stays -30 and is lifted to 330, while 370
    // gives 10.
    auto a = std::fmod (azimuth, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

using Direction = std::array<double, 3>;

// Azimuth 0 points along x, 90 along y and elevation 90 along z, so (90, 0) gives (0, 1, 0).
Direction unitVector (double azimuth, double elevation)
{
    const auto a = azimuth * degrees, e = elevation * degrees;
    return { std::cos (e) * std::cos (a), std::cos (e) * std::sin (a), std::sin (e) };
}

double angleBetween (const Direction& a, const Direction& b)
{
    const auto dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Rounding can push the dot product just past ±1, where acos would return NaN.
    return std::acos (std::clamp (dot, -1.0, 1.0));
}

// The `count` indices of `points` nearest to `to` by angle, nearest first (ties by index), with
// their angles; `skip` is left out.
std::vector<std::pair<double, int>> nearestOf (const std::vector<Direction>& points, const Direction& to,
                                               size_t count, int skip)
{
    std::vector<std::pair<double, int>> best; // (-dot, index): ascending is nearest first
    for (int i = 0; i < (int) points.size(); ++i)
    {
        if (i == skip)
            continue;
        const auto& p = points[(size_t) i];
        const std::pair<double, int> candidate { -(p[0] * to[0] + p[1] * to[1] + p[2] * to[2]), i };
        // When the list is full, a candidate must compare strictly less than the worst kept one.
        // Pair order falls back to the index, so equal distances keep the lower index.
        if (best.size() == count && ! (candidate < best.back()))
            continue;
        // upper_bound keeps the list sorted, and the entry past count is the farthest, so it is
        // dropped.
        best.insert (std::upper_bound (best.begin(), best.end(), candidate), candidate);
        if (best.size() > count)
            best.pop_back();
    }
    for (auto& b : best)
        b.first = std::acos (std::clamp (-b.first, -1.0, 1.0));
    return best;
}

// Where any response first reaches a tenth of its peak, and where the latest peaks.
std::pair<size_t, size_t> mainEnergy (const std::vector<Signal::Vec>& ears)
{
    // Starting at the length lets any found onset lower it. load only calls this when responses
    // are present.
    size_t firstOnset = ears.front().size(), lastPeak = 0;
    for (const auto& x : ears)
    {
        firstOnset = std::min (firstOnset, (size_t) std::floor (Signal::onset (x, 0.1)));
        size_t peakAt = 0;
        for (size_t n = 0; n < x.size(); ++n)
            if (std::abs (x[n]) > std::abs (x[peakAt]))
                peakAt = n;
        lastPeak = std::max (lastPeak, peakAt);
    }
    return { firstOnset, lastPeak };
}

// Cuts long responses to their main energy: from a little before the earliest onset to a
// while after the latest peak, with a raised-cosine fade at the end.
void cutToMainEnergy (std::vector<Signal::Vec>& ears, double rate)
{
    const auto length = ears.front().size();
    // At 48 kHz, responses of 576 samples or fewer are left whole.
    if ((double) length <= longestKept * rate)
        return;
    const auto [onset, peak] = mainEnergy (ears);
    // Worked in double so an onset under 1 ms from the start clamps to 0 instead of wrapping
    // size_t. At 48 kHz this keeps 48 samples before the onset and 480 after the latest peak.
    const auto start = (size_t) std::max (0.0, (double) onset - std::round (keptBeforeOnset * rate));
    const auto end = std::min (length, peak + (size_t) std::round (keptAfterPeak * rate));
    if (end <= start)
        return;
    const auto fade = (size_t) std::max (1.0, std::round (cutFade * rate));
    for (auto& x : ears)
    {
        x = Signal::Vec (x.begin() + (long) start, x.begin() + (long) end);
        // Gain rises from the last sample inward: with fade 48 the last sample is scaled by about
        // 0.00027, and the 48th from the end by nearly 1.
        for (size_t i = 0; i < fade && i < x.size(); ++i)
            x[x.size() - 1 - i] *= 0.5 - 0.5 * std::cos (pi * ((double) i + 0.5) / (double) fade);
    }
}
} // namespace

void MeasuredSet::load (const SofaReader::Measurements& source, double targetRate)
{
    // Left and right are interleaved, so measurement m sits at 2m and 2m + 1 throughout.
    std::vector<Signal::Vec> ears;
    for (const auto& r : source.responses)
    {
        ears.push_back (r.left);
        ears.push_back (r.right);
    }
    measured.clear();
    rate = targetRate;
    // An empty source still runs buildLayout, so rings and neighbour lists from an earlier load
    // are cleared.
    if (ears.empty())
    {
        buildLayout();
        return;
    }
    size_t longest = 0;
    for (const auto& x : ears)
        longest = std::max (longest, x.size());
    for (auto& x : ears)
        x.resize (longest, 0.0); // the steps below take one length for all
    // The cut is made at the source rate, before resampling. Every response shares one start and
    // end, so lengths stay equal.
    cutToMainEnergy (ears, source.rate);
    if (source.rate != targetRate)
        ears = Signal::resampled (ears, source.rate, targetRate);
    // Padding comes after resampling, so the 256-sample floor is counted at the target rate.
    for (auto& x : ears)
        if (x.size() < shortestKept)
            x.resize (shortestKept, 0.0);

    for (size_t m = 0; m < source.responses.size(); ++m)
    {
        Response r;
        // Rounded to 1e-4 degree so directions differing only by float noise land on one ring key
        // in buildLayout. Only azimuth is wrapped into [0, 360).
        r.azimuth = wrapped (std::round (source.responses[m].azimuth * 1.0e4) / 1.0e4);
        r.elevation = std::round (source.responses[m].elevation * 1.0e4) / 1.0e4;
        r.left = std::move (ears[2 * m]);
        r.right = std::move (ears[2 * m + 1]);
        measured.push_back (std::move (r));
    }
    buildLayout();
}

void MeasuredSet::buildLayout()
{
    // Keyed by exact elevation, so the map's order gives rings from lowest to highest.
    std::map<double, Ring> byElevation;
    for (int i = 0; i < (int) measured.size(); ++i)
        byElevation[measured[(size_t) i].elevation].members.push_back (i);
    rings.clear();
    // A ringed set needs at least two elevations, and every ring off the poles (|elevation| <
    // 89.99) needs six members. Otherwise the set is treated as scattered.
    ringed = byElevation.size() >= 2;
    for (auto& [elevation, ring] : byElevation)
    {
        ring.elevation = elevation;
        std::sort (ring.members.begin(), ring.members.end(), [this] (int a, int b)
                   { return measured[(size_t) a].azimuth < measured[(size_t) b].azimuth; });
        if (std::abs (elevation) < 89.99 && ring.members.size() < leastRingMembers)
            ringed = false;
        rings.push_back (ring);
    }

    nearest.clear();
    if (ringed)
        return;
    std::vector<Direction> points;
    for (const auto& r : measured)
        points.push_back (unitVector (r.azimuth, r.elevation));
    for (int i = 0; i < (int) points.size(); ++i)
    {
        nearest.emplace_back();
        // Each measurement gets up to four nearest others, skipping itself, and fewer when the set
        // holds four or fewer measurements.
        for (const auto& [angle, index] : nearestOf (points, points[(size_t) i], blendedNeighbours, i))
            nearest.back().push_back (index);
    }
}

void MeasuredSet::setAlignment (Alignment a, double edge)
{
    alignment = a;
    bandEdge = edge;
    // Emptying leftArrivals alone is enough, because interpolated recomputes whenever its size
    // differs from the measurement count.
    leftArrivals.clear();
}

std::vector<HrirAlignment::Link> MeasuredSet::arrivalLinks() const
{
    if (ringed)
    {
        std::vector<std::vector<HrirAlignment::RingMember>> members;
        for (const auto& ring : rings)
        {
            members.emplace_back();
            for (auto m : ring.members)
                members.back().push_back ({ m, measured[(size_t) m].azimuth });
        }
        return HrirAlignment::neighbourPairs (members);
    }
    // Each measurement with its nearest, once per pair.
    std::set<std::pair<int, int>> seen;
    std::vector<HrirAlignment::Link> links;
    // Keying by (smaller, larger) index makes i→j and j→i one link, each with weight 1.
    for (int i = 0; i < (int) nearest.size(); ++i)
        for (auto j : nearest[(size_t) i])
            if (seen.insert ({ std::min (i, j), std::max (i, j) }).second)
                links.push_back ({ i, j, 1.0 });
    return links;
}

void MeasuredSet::findArrivals() const
{
    // Zero-filled at full size, so with Alignment::none every arrival stays 0 and the size check
    // in interpolated is met.
    leftArrivals.assign (measured.size(), 0.0);
    rightArrivals.assign (measured.size(), 0.0);
    if (alignment == Alignment::arrival)
    {
        const auto pairs = arrivalLinks();
        std::vector<const Signal::Vec*> lefts, rights;
        for (const auto& r : measured)
        {
            lefts.push_back (&r.left);
            rights.push_back (&r.right);
        }
        const HrirAlignment::Settings settings { rate, bandEdge };
        // Each lambda writes only its own vector, so both ears can run side by side.
        Parallel::run ([&] { leftArrivals = HrirAlignment::consistentArrivals (lefts, pairs, settings); },
                       [&] { rightArrivals = HrirAlignment::consistentArrivals (rights, pairs, settings); });
        return;
    }
    if (alignment == Alignment::onset)
        for (size_t i = 0; i < measured.size(); ++i)
        {
            leftArrivals[i] = Signal::onset (measured[i].left);
            rightArrivals[i] = Signal::onset (measured[i].right);
        }
}

void MeasuredSet::equalise (const Signal::Vec& fir)
{
    for (auto& r : measured)
    {
        r.left = Signal::convolved (r.left, fir);
        r.right = Signal::convolved (r.right, fir);
    }
    // Filtering changes the responses, so their arrivals are found again on next use.
    leftArrivals.clear();
}

std::vector<double> MeasuredSet::solidAngles() const
{
    std::vector<double> angles (measured.size(), 0.0);
    if (! ringed)
    {
        // Each stands for a patch as wide as the spacing to its nearest neighbours.
        std::vector<Direction> points;
        for (const auto& r : measured)
            points.push_back (unitVector (r.azimuth, r.elevation));
        double total = 0.0;
        for (size_t i = 0; i < measured.size(); ++i)
        {
            double spacing = 0.0;
            for (auto j : nearest[i])
                spacing += angleBetween (points[i], points[(size_t) j]);
            spacing /= (double) std::max<size_t> (1, nearest[i].size());
            angles[i] = spacing * spacing;
            total += angles[i];
        }
        // Scaled so the whole set sums to 4π. Equal spacings give each measurement 4π/N, and
        // all-zero spacings fall back to the same.
        for (auto& a : angles)
            a = total > 0.0 ? a * 4.0 * pi / total : 4.0 * pi / (double) angles.size();
        return angles;
    }
    for (size_t i = 0; i < rings.size(); ++i)
    {
        // The lowest ring reaches half a ring spacing below itself, so rings at -40 and -30 give
        // -45. A ringed set has at least two rings, so rings[1] exists.
        const auto below = i == 0 ? rings[i].elevation - 0.5 * (rings[1].elevation - rings[0].elevation)
                                  : 0.5 * (rings[i - 1].elevation + rings[i].elevation);
        const auto above = i + 1 == rings.size() ? 90.0 : 0.5 * (rings[i].elevation + rings[i + 1].elevation);
        // This is the zone area on the unit sphere, shared equally by the ring's members. Between
        // -5 and 5 degrees it is 2π·(2·sin 5°) ≈ 1.095 sr.
        const auto band = 2.0 * pi * (std::sin (above * pi / 180.0) - std::sin (below * pi / 180.0));
        for (auto m : rings[i].members)
            angles[(size_t) m] = band / (double) rings[i].members.size();
    }
    return angles;
}

MeasuredSet::Weighted MeasuredSet::ringNeighbours (const Ring& ring, double azimuth) const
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
    const auto f = std::clamp (offset / span, 0.0, 1.0);
    return { { members[i], 1.0 - f }, { members[j], f } };
}

// Inverse-distance weights that fall to zero at the next-nearest measurement (Franke and
// Nielson's form of Shepard's rule), so a direction's blend changes smoothly as its neighbours
// change. A measured direction is its own measurement.
MeasuredSet::Weighted MeasuredSet::nearestNeighbours (double azimuth, double elevation) const
{
    std::vector<Direction> points;
    for (const auto& r : measured)
        points.push_back (unitVector (r.azimuth, r.elevation));
    // One extra neighbour is fetched, and its angle is the reach where weights fall to zero.
    const auto found = nearestOf (points, unitVector (azimuth, elevation), blendedNeighbours + 1, -1);
    // A direction within 1e-9 rad of a measurement takes that measurement alone, which also keeps
    // d = 0 out of the division below.
    if (found.front().first < 1.0e-9)
        return { { found.front().second, 1.0 } };
    const auto used = std::min (blendedNeighbours, found.size());
    // With four or fewer measurements there is no extra neighbour, so reach is 1.5 times the
    // farthest found.
    const auto reach = found.size() > used ? found[used].first : found.back().first * 1.5;
    Weighted result;
    double total = 0.0;
    for (size_t k = 0; k < used; ++k)
    {
        const auto d = found[k].first;
        // w = ((reach − d)/(reach·d))². With reach 0.2, d = 0.1 gives 25 and d = 0.15 about 2.8. A
        // neighbour at the reach gets 0 and is dropped.
        const auto w = std::pow (std::max (0.0, reach - d) / (reach * d), 2.0);
        if (w > 0.0)
        {
            result.emplace_back (found[k].second, w);
            total += w;
        }
    }
    // If every used neighbour ties with the reach, no weight is left, and the nearest takes it
    // all.
    if (total <= 0.0)
        return { { found.front().second, 1.0 } };
    for (auto& r : result)
        r.second /= total;
    return result;
}

MeasuredSet::Weighted MeasuredSet::neighbours (double azimuth, double elevation) const
{
    if (! ringed)
        return nearestNeighbours (azimuth, elevation);
    // Directions above the top ring or below the bottom one take that end ring's blend.
    const auto e = std::clamp (elevation, rings.front().elevation, rings.back().elevation);
    size_t upper = 0;
    // upper is the first ring strictly above e. The clamp makes it at least 1, so lower is valid,
    // and e on the top ring leaves upper at the end.
    while (upper < rings.size() && rings[upper].elevation <= e)
        ++upper;
    Weighted result;
    const auto addRing = [&] (size_t ring, double weight)
    {
        // A ring with zero weight adds nothing, e.g. when e sits exactly on the lower ring.
        if (weight <= 0.0)
            return;
        for (auto [index, w] : ringNeighbours (rings[ring], azimuth))
            if (w * weight > 0.0)
                result.emplace_back (index, w * weight);
    };
    if (upper == rings.size())
    {
        addRing (rings.size() - 1, 1.0);
        return result;
    }
    const auto lower = upper - 1;
    // Rings at 0 and 10 with e = 4 give u = 0.4, so the lower ring's azimuth weights are scaled by
    // 0.6 and the upper ring's by 0.4.
    const auto u = (e - rings[lower].elevation) / (rings[upper].elevation - rings[lower].elevation);
    addRing (lower, 1.0 - u);
    addRing (upper, u);
    return result;
}

MeasuredSet::Pair MeasuredSet::interpolated (double azimuth, double elevation) const
{
    return interpolated (azimuth, elevation, measured.front().left.size());
}

MeasuredSet::Pair MeasuredSet::interpolated (double azimuth, double elevation, size_t length) const
{
    // Runs lazily, after load, setAlignment or equalise have emptied the arrival lists.
    if (leftArrivals.size() != measured.size())
        findArrivals();
    length = std::min (length, measured.front().left.size());
    std::vector<const Signal::Vec*> lefts, rights;
    std::vector<double> leftAt, rightAt, weights;
    for (auto [index, w] : neighbours (azimuth, elevation))
    {
        const auto& r = measured[(size_t) index];
        lefts.push_back (&r.left);
        rights.push_back (&r.right);
        leftAt.push_back (leftArrivals[(size_t) index]);
        rightAt.push_back (rightArrivals[(size_t) index]);
        weights.push_back (w);
    }
    if (alignment == Alignment::arrival)
    {
        // Neighbours are lined up on the heaviest by their cross-correlation with it, which
        // matches nearby responses more closely than any two arrivals found apart.
        const auto ref = (size_t) (std::max_element (weights.begin(), weights.end()) - weights.begin());
        // The search is bounded to ceil(0.3 ms · rate) samples, which is 15 at 48 kHz. Each other
        // neighbour's arrival is replaced by the reference's arrival plus the lag found against
        // it.
        const auto maxLag = (int) std::ceil (rate * 0.0003);
        for (size_t i = 0; i < weights.size(); ++i)
        {
            if (i == ref)
                continue;
            leftAt[i] = leftAt[ref] + HrirAlignment::lag (*lefts[i], *lefts[ref], maxLag);
            rightAt[i] = rightAt[ref] + HrirAlignment::lag (*rights[i], *rights[ref], maxLag);
        }
    }
    return { HrirAlignment::blended (lefts, leftAt, weights, length),
             HrirAlignment::blended (rights, rightAt, weights, length) };
}
} // namespace bnrl
