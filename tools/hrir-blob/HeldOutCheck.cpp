/*
 * Checks how well interpolation between measured directions predicts directions it was not given.
 * It builds the built-in set, then, for each of three alignment settings, holds out half the
 * measurements in two patterns. It predicts each held-out one from the rest and compares
 * prediction with measurement per ear in third-octave band levels. predict picks the held-out
 * indices and asks MeasuredSet::without and interpolated for the predictions, and Score
 * accumulates the band errors. The alignment is changed on one copied set before each pair of
 * tests, since without carries that alignment over to the reduced set.
 */
#include "HeldOutCheck.h"

#include "BuiltInSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
// Both level calls in add use this same range, and the header line prints it.
constexpr double lowBand = 500.0, highBand = 12500.0;

struct Score
{
    // sumAbs over bands gives the mean absolute band error in dB. worst is the largest band error
    // over all ears. earsOff counts ears whose own largest band error exceeds 3 dB.
    double sumAbs = 0.0, worst = 0.0;
    int bands = 0, ears = 0, earsOff = 0;

    // Scores one ear by indexing a with p's band index. For example, band errors 1.2, 3.4 and 0.5
    // dB add 5.1 to sumAbs and 3 to bands, set earWorst to 3.4, and add one to earsOff.
    void add (const bnrl::Signal::Vec& predicted, const bnrl::Signal::Vec& actual, double rate)
    {
        const auto p = bnrl::Signal::thirdOctaveLevels (predicted, rate, lowBand, highBand);
        const auto a = bnrl::Signal::thirdOctaveLevels (actual, rate, lowBand, highBand);
        double earWorst = 0.0;
        for (size_t k = 0; k < p.size(); ++k)
        {
            const auto e = std::abs (p[k] - a[k]);
            sumAbs += e;
            earWorst = std::max (earWorst, e);
            ++bands;
        }
        worst = std::max (worst, earWorst);
        ++ears;
        earsOff += earWorst > 3.0 ? 1 : 0;
    }
};

// With byRing false, every odd azimuth position is held out, but only in rings of at least 12
// members, so sparse rings stay whole. With byRing true, whole odd-numbered rings (counted from
// the lowest) are held out, but only those strictly between -40 and 80 degrees, so the outermost
// rings remain as ends to interpolate between. Rings group by exact elevation value.
Score predict (const bnrl::MeasuredSet& all, bool byRing)
{
    // Ring index of each measurement, in ascending elevation.
    std::map<double, std::vector<size_t>> rings;
    for (size_t i = 0; i < all.responses().size(); ++i)
        rings[all.responses()[i].elevation].push_back (i);
    std::vector<bool> out (all.responses().size(), false);
    int r = 0;
    for (auto& [elevation, members] : rings)
    {
        std::sort (members.begin(), members.end(), [&all] (size_t a, size_t b)
                   { return all.responses()[a].azimuth < all.responses()[b].azimuth; });
        const bool inner = elevation > -40.0 && elevation < 80.0;
        for (size_t k = 0; k < members.size(); ++k)
        {
            if (byRing)
                out[members[k]] = inner && r % 2 == 1;
            else
                out[members[k]] = members.size() >= 12 && k % 2 == 1;
        }
        // r counts every ring, including those outside the inner range, so the odd/even pattern
        // follows ring order over the whole set.
        ++r;
    }
    // The kept responses carry the arrivals already found on the full set, and without rebuilds
    // only the rings.
    const auto rest = all.without ([&out] (size_t i) { return out[i]; });
    Score score;
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (! out[i])
            continue;
        const auto& m = all.responses()[i];
        const auto p = rest.interpolated (m.azimuth, m.elevation);
        score.add (p.left, m.left, all.sampleRate());
        score.add (p.right, m.right, all.sampleRate());
    }
    return score;
}
} // namespace

// Returns false only when the built-in set cannot be made, with make's error; otherwise prints a
// header and then two lines per alignment.
bool HeldOutCheck::run (const std::string& sofaPath, std::string& error)
{
    BuiltInSet built;
    if (! built.make (sofaPath, error))
        return false;
    // auto deduces a value type, so this is a copy that setAlignment can change.
    auto set = built.measured();
    // edge is only read by the arrival alignment; findArrivals ignores it for none and onset.
    struct Way { const char* name; bnrl::MeasuredSet::Alignment alignment; double edge; };
    const Way ways[] = {
        { "plain blend", bnrl::MeasuredSet::Alignment::none, 0.0 },
        { "onsets (1/4 of peak)", bnrl::MeasuredSet::Alignment::onset, 0.0 },
        { "aligned (arrivals fitted)", bnrl::MeasuredSet::Alignment::arrival, 3000.0 },
    };
    std::printf ("per ear, 1/3-octave bands %.0f Hz to %.0f Hz: mean |error|, worst band, ears with a band off by more than 3 dB\n",
                 lowBand, highBand);
    for (const auto& way : ways)
    {
        // Recomputes arrivals on the whole set before predict copies them into each reduced set.
        set.setAlignment (way.alignment, way.edge);
        for (bool byRing : { false, true })
        {
            const auto s = predict (set, byRing);
            // std::max (1, …) keeps both divisions defined when nothing was scored.
            std::printf ("%-26s %-34s mean %.2f dB, worst %.1f dB, %d of %d ears (%.1f %%) off by > 3 dB\n", way.name,
                         byRing ? "every other ring (20 deg gaps)" : "every other azimuth of each ring",
                         s.sumAbs / std::max (1, s.bands), s.worst, s.earsOff, s.ears,
                         100.0 * s.earsOff / std::max (1, s.ears));
        }
    }
    return true;
}
