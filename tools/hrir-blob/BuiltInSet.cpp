#include "BuiltInSet.h"

#include "DiffuseFieldEq.h"
#include "SmallRoom.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int fadeOutTaps = 32;
constexpr int fadeInTaps = 8;
constexpr int fadeInLead = 2;     // the fade-in ends this many samples before the onset
constexpr double fadeOnsetFraction = 0.1;
constexpr float sampleScale = 1.0f / 32768.0f;
constexpr float roomScale = 1.0f / 32768.0f;
constexpr double roomEnergyPerEar = 0.25; // against 1 for the front pair
constexpr int roomSamples = 7200;

int directionCount()
{
    int total = 0;
    for (const auto& ring : BuiltInSet::gridRings())
        total += ring.count;
    return total;
}

int frontIndex()
{
    int first = 0;
    for (const auto& ring : BuiltInSet::gridRings())
    {
        if (ring.elevation == 0.0f)
            return first;
        first += ring.count;
    }
    return -1;
}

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

Signal::Vec diffuseFieldFilter (const MeasuredSet& set)
{
    std::vector<const Signal::Vec*> responses;
    std::vector<double> weights;
    const auto angles = set.solidAngles();
    for (size_t i = 0; i < set.responses().size(); ++i)
    {
        responses.push_back (&set.responses()[i].left);
        responses.push_back (&set.responses()[i].right);
        weights.push_back (angles[i]);
        weights.push_back (angles[i]);
    }
    return DiffuseFieldEq::design (responses, weights, DiffuseFieldEq::Settings {});
}

// Silence before the response begins, with a short rise just before its onset, and a fade
// over the last taps.
void shapeEdges (Signal::Vec& x)
{
    const auto start = (int) std::floor (Signal::onset (x, fadeOnsetFraction)) - fadeInLead;
    for (int n = 0; n < (int) x.size() && n < start; ++n)
    {
        const auto into = n - (start - fadeInTaps);
        x[(size_t) n] *= into <= 0 ? 0.0 : 0.5 - 0.5 * std::cos (pi * into / fadeInTaps);
    }
    for (int i = 0; i < fadeOutTaps; ++i)
        x[x.size() - 1 - (size_t) i] *= 0.5 - 0.5 * std::cos (pi * (i + 0.5) / fadeOutTaps);
}

void scale (MeasuredSet::Pair& pair, double factor)
{
    for (auto* x : { &pair.left, &pair.right })
        for (auto& v : *x)
            v *= factor;
}

double energyPerEar (const MeasuredSet::Pair& pair)
{
    return 0.5 * (Signal::energy (pair.left) + Signal::energy (pair.right));
}

bool frontPeakHolds (const BlobWriter::Quantised& front, int& peakTap, double& runnerUpDb)
{
    const auto left = BlobWriter::restored (front.left, sampleScale);
    const auto right = BlobWriter::restored (front.right, sampleScale);
    peakTap = pairPeak (left, right);
    double best = 0.0, second = 0.0;
    for (size_t n = 0; n < left.size(); ++n)
    {
        const auto v = std::abs (left[n]) + std::abs (right[n]);
        if ((int) n == peakTap)
            best = v;
        else
            second = std::max (second, v);
    }
    runnerUpDb = 20.0 * std::log10 (second / best);
    return peakTap == BuiltInSet::frontPeakTap;
}
} // namespace

const std::vector<BlobWriter::Ring>& BuiltInSet::gridRings()
{
    static const std::vector<BlobWriter::Ring> rings {
        { -45.0f, 90 }, { -30.0f, 120 }, { -15.0f, 120 }, { 0.0f, 120 }, { 15.0f, 120 },
        { 30.0f, 120 }, { 45.0f, 90 }, { 60.0f, 60 }, { 75.0f, 30 }, { 90.0f, 1 },
    };
    return rings;
}

bool BuiltInSet::make (const std::string& sofaPath, std::string& error)
{
    if (! set.load (sofaPath, rate, error))
        return false;
    set.equalise (diffuseFieldFilter (set));

    pairs.clear();
    for (const auto& ring : gridRings())
        for (int i = 0; i < ring.count; ++i)
        {
            // The same single-precision azimuth the plug-in computes for this record.
            const auto azimuth = (float) i * 360.0f / (float) ring.count;
            pairs.push_back (set.interpolated (azimuth, ring.elevation));
        }

    const auto& front = pairs[(size_t) frontIndex()];
    lead = frontPeakTap - pairPeak (front.left, front.right);
    if (lead < 0)
    {
        error = "the front response peaks after tap " + std::to_string (frontPeakTap);
        return false;
    }
    gain = 1.0;
    auto frontFramed = framed (front);
    gain = 1.0 / std::sqrt (energyPerEar (frontFramed));
    for (auto& pair : pairs)
        pair = framed (pair);
    return true;
}

MeasuredSet::Pair BuiltInSet::framed (MeasuredSet::Pair pair) const
{
    pair.left = Signal::delayed (pair.left, lead, taps);
    pair.right = Signal::delayed (pair.right, lead, taps);
    shapeEdges (pair.left);
    shapeEdges (pair.right);
    scale (pair, gain);
    return pair;
}

MeasuredSet::Pair BuiltInSet::inBlobFrame (size_t measuredIndex) const
{
    const auto& r = set.responses()[measuredIndex];
    return framed ({ r.left, r.right });
}

MeasuredSet::Pair BuiltInSet::interpolatedInBlobFrame (double azimuth, double elevation) const
{
    return framed (set.interpolated (azimuth, elevation));
}

bool BuiltInSet::write (const std::string& outPath, std::string& error, std::string& summary) const
{
    BlobWriter blob;
    blob.header (taps, directionCount(), gridRings(), sampleScale);
    float minGain = 1.0e9f, maxGain = 0.0f;
    std::vector<BlobWriter::Quantised> records;
    for (const auto& pair : pairs)
    {
        records.push_back (BlobWriter::quantised (pair.left, pair.right, sampleScale));
        minGain = std::min (minGain, records.back().gain);
        maxGain = std::max (maxGain, records.back().gain);
        blob.direction (records.back());
    }

    int peakTap = 0;
    double runnerUpDb = 0.0;
    if (! frontPeakHolds (records[(size_t) frontIndex()], peakTap, runnerUpDb))
    {
        error = "front pair peaks at tap " + std::to_string (peakTap) + ", not " + std::to_string (frontPeakTap);
        return false;
    }

    auto leftRoom = SmallRoom::render (set, 90.0, frontPeakTap, lead, SmallRoom::Settings {});
    scale (leftRoom, std::sqrt (roomEnergyPerEar / energyPerEar (leftRoom)));
    const auto leftQuantised = BlobWriter::quantised (leftRoom.left, leftRoom.right, roomScale);
    // The right-side room mirrors the left: the same channels, swapped.
    const BlobWriter::Quantised rightQuantised { leftQuantised.gain, leftQuantised.right, leftQuantised.left };
    blob.roomHeader (2, roomSamples, roomScale);
    blob.room (90.0f, leftQuantised);
    blob.room (270.0f, rightQuantised);

    if (! blob.save (outPath))
    {
        error = "cannot write " + outPath;
        return false;
    }
    char line[256];
    std::snprintf (line, sizeof (line),
                   "%zu bytes, lead delay %d, front peak at tap %d (next lobe %.2f dB), direction gains %.6f..%.6f, "
                   "room gain %.6f",
                   blob.bytes().size(), lead, peakTap, runnerUpDb, minGain, maxGain, leftQuantised.gain);
    summary = line;
    return true;
}
