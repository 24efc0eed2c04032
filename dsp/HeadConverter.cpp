/*
 * Regrids a measured set onto the fixed rings, then puts every pair in one frame: delayed so the
 * front pair peaks at frontPeakTap, with its edges shaped and scaled to unit energy per ear.
 * make() fills and frames the grid and fixes lead and gain, which framed() reuses for any other
 * response. writeDirections() quantises what make() left in the grid, so make() must run first. It
 * may nudge the quantised front record so its peak stays on frontPeakTap.
 */
#include "dsp/HeadConverter.h"

#include "dsp/DiffuseFieldEq.h"
#include "dsp/Parallel.h"

#include <cmath>
#include <cstdlib>

namespace bnrl
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int fadeOutTaps = 32;
constexpr int fadeInTaps = 8;
constexpr int fadeInLead = 2; // the fade-in ends this many samples before the onset
constexpr double fadeOnsetFraction = 0.1;
// Most lowerRival() steps writeDirections() tries before giving up.
constexpr int mostSettlingSteps = 8;

// Strict > keeps the earliest tap on ties; an empty pair gives tap 0.
int pairPeak (const Signal::Vec& left, const Signal::Vec& right)
{
    int best = 0;
    double bestValue = -1.0;
    for (size_t n = 0; n < left.size(); ++n)
    {
        const auto v = std::abs (left[n]) + std::abs (right[n]);
        if (v > bestValue)
        {
            bestValue = v;
            best = (int) n;
        }
    }
    return best;
}

// Silence before the response begins, with a short rise just before its onset, and a fade
// over the last taps.
void shapeEdges (Signal::Vec& x)
{
    // Example: onset at 40.3 gives start 38, so taps up to 30 are zeroed and tap 34 is halved
    // (into 4 of 8). The fade-out halves the last taps, reaching near zero at the final tap.
    const auto start = (int) std::floor (Signal::onset (x, fadeOnsetFraction)) - fadeInLead;
    for (int n = 0; n < (int) x.size() && n < start; ++n)
    {
        const auto into = n - (start - fadeInTaps);
        x[(size_t) n] *= into <= 0 ? 0.0 : 0.5 - 0.5 * std::cos (pi * into / fadeInTaps);
    }
    for (int i = 0; i < fadeOutTaps; ++i)
        x[x.size() - 1 - (size_t) i] *= 0.5 - 0.5 * std::cos (pi * (i + 0.5) / fadeOutTaps);
}

int quantisedPeak (const BlobWriter::Quantised& front, double& runnerUpDb)
{
    const auto left = BlobWriter::restored (front.left, HeadConverter::sampleScale);
    const auto right = BlobWriter::restored (front.right, HeadConverter::sampleScale);
    const auto peakTap = pairPeak (left, right);
    double best = 0.0, second = 0.0;
    for (size_t n = 0; n < left.size(); ++n)
    {
        const auto v = std::abs (left[n]) + std::abs (right[n]);
        if ((int) n == peakTap)
            best = v;
        else
            second = std::max (second, v);
    }
    // -300 dB stands for no rival at all, or a zero peak.
    runnerUpDb = best > 0.0 && second > 0.0 ? 20.0 * std::log10 (second / best) : -300.0;
    return peakTap;
}

// One step less magnitude, in the louder ear, on the tap that outranks the peak tap.
void lowerRival (BlobWriter::Quantised& front, int rival)
{
    auto& l = front.left[(size_t) rival];
    auto& r = front.right[(size_t) rival];
    auto& s = std::abs ((int) l) >= std::abs ((int) r) ? l : r;
    // Moves the value one quantisation step toward zero and keeps its sign.
    s = (int16_t) (s < 0 ? s + 1 : s - 1);
}
} // namespace

const std::vector<BlobWriter::Ring>& HeadConverter::gridRings()
{
    // Elevation and direction count per ring, 871 directions in all; azimuths are spaced evenly
    // from 0.
    static const std::vector<BlobWriter::Ring> rings {
        { -45.0f, 90 }, { -30.0f, 120 }, { -15.0f, 120 }, { 0.0f, 120 }, { 15.0f, 120 },
        { 30.0f, 120 }, { 45.0f, 90 }, { 60.0f, 60 }, { 75.0f, 30 }, { 90.0f, 1 },
    };
    return rings;
}

int HeadConverter::directionCount()
{
    int total = 0;
    for (const auto& ring : gridRings())
        total += ring.count;
    return total;
}

int HeadConverter::frontIndex()
{
    int first = 0;
    for (const auto& ring : gridRings())
    {
        if (ring.elevation == 0.0f)
            return first;
        first += ring.count;
    }
    // With these rings the horizontal ring starts after 90 + 120 + 120, at index 330.
    return -1;
}

Signal::Vec HeadConverter::diffuseFieldFilter (const MeasuredSet& set)
{
    std::vector<const Signal::Vec*> responses;
    std::vector<double> weights;
    // Both ears of a direction get that direction's solid angle as their weight.
    const auto angles = set.solidAngles();
    for (size_t i = 0; i < set.responses().size(); ++i)
    {
        responses.push_back (&set.responses()[i].left);
        responses.push_back (&set.responses()[i].right);
        weights.push_back (angles[i]);
        weights.push_back (angles[i]);
    }
    DiffuseFieldEq::Settings settings;
    settings.rate = set.sampleRate();
    return DiffuseFieldEq::design (responses, weights, settings);
}

bool HeadConverter::make (const MeasuredSet& set, std::string& error)
{
    if (set.responses().empty() || set.sampleRate() != rate)
    {
        error = "there are no measurements at the bank's rate";
        return false;
    }
    const auto front = set.interpolated (0.0, 0.0);
    // Example: a front pair peaking at tap 30 gives lead 53, so after delaying it peaks at 83.
    lead = frontPeakTap - pairPeak (front.left, front.right);
    // Framing keeps only the first taps - lead samples, so no more are blended.
    const auto kept = (size_t) std::max (1, taps - lead);
    std::vector<std::pair<float, float>> directions;
    for (const auto& ring : gridRings())
        for (int i = 0; i < ring.count; ++i)
        {
            // The same single-precision azimuth the plug-in computes for this record.
            directions.emplace_back ((float) i * 360.0f / (float) ring.count, ring.elevation);
        }
    pairs.assign (directions.size(), {});
    const auto fill = [&] (size_t from, size_t to)
    {
        for (auto d = from; d < to; ++d)
            pairs[d] = set.interpolated (directions[d].first, directions[d].second, kept);
    };
    const auto half = directions.size() / 2;
    // Each half writes only its own preassigned slots of pairs, so the two tasks never touch the
    // same element.
    Parallel::run ([&] { fill (0, half); }, [&] { fill (half, directions.size()); });

    // Reset so framed() measures the front pair unscaled; energy scales with gain squared, so 1 /
    // sqrt(E) leaves unit energy per ear.
    gain = 1.0;
    const auto frontEnergy = energyPerEar (framed (front));
    // The negated test also rejects NaN.
    if (! (frontEnergy > 0.0) || ! std::isfinite (frontEnergy))
    {
        error = "the response from straight ahead is silent";
        return false;
    }
    gain = 1.0 / std::sqrt (frontEnergy);
    for (auto& pair : pairs)
        pair = framed (pair);
    return true;
}

MeasuredSet::Pair HeadConverter::framed (MeasuredSet::Pair pair) const
{
    // Delay first, so the edge shaping finds the onset where the frame puts it.
    pair.left = Signal::delayed (pair.left, lead, taps);
    pair.right = Signal::delayed (pair.right, lead, taps);
    shapeEdges (pair.left);
    shapeEdges (pair.right);
    scale (pair, gain);
    return pair;
}

bool HeadConverter::writeDirections (BlobWriter& blob, bool settle, Written& written, std::string& error) const
{
    blob.header (taps, directionCount(), gridRings(), sampleScale);
    // Start values that the first record replaces.
    written.minGain = 1.0e9f;
    written.maxGain = 0.0f;
    std::vector<BlobWriter::Quantised> records;
    for (const auto& pair : pairs)
    {
        records.push_back (BlobWriter::quantised (pair.left, pair.right, sampleScale));
        written.minGain = std::min (written.minGain, records.back().gain);
        written.maxGain = std::max (written.maxGain, records.back().gain);
    }

    // Settling changes only this quantised copy; the grid in pairs stays as make() left it.
    auto& front = records[(size_t) frontIndex()];
    written.frontPeak = quantisedPeak (front, written.runnerUpDb);
    written.settled = false;
    // Each step lowers the tap that now holds the peak by one step and measures again, at most 8
    // times.
    for (int step = 0; settle && written.frontPeak != frontPeakTap && step < mostSettlingSteps; ++step)
    {
        lowerRival (front, written.frontPeak);
        written.settled = true;
        written.frontPeak = quantisedPeak (front, written.runnerUpDb);
    }
    // On failure no record is written, but the header already is.
    if (written.frontPeak != frontPeakTap)
    {
        error = "front pair peaks at tap " + std::to_string (written.frontPeak) + ", not "
                + std::to_string (frontPeakTap);
        return false;
    }
    for (const auto& record : records)
        blob.direction (record);
    return true;
}

double HeadConverter::energyPerEar (const MeasuredSet::Pair& pair)
{
    return 0.5 * (Signal::energy (pair.left) + Signal::energy (pair.right));
}

void HeadConverter::scale (MeasuredSet::Pair& pair, double factor)
{
    for (auto* x : { &pair.left, &pair.right })
        for (auto& v : *x)
            v *= factor;
}
} // namespace bnrl
