// Builds the plug-in's built-in HRIR blob from the MIT Media Lab KEMAR measurements
// (Bill Gardner and Keith Martin) as shipped in SOFA form by libmysofa.
//
//   hrir_blob [sofa-file] [output-file]
//
// The output is byte-for-byte reproducible; a test regenerates it and compares it with the
// committed copy in resources/.

#include "BlobWriter.h"
#include "DiffuseFieldEq.h"
#include "MeasuredSet.h"
#include "SmallRoom.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr int taps = 224;
constexpr int frontPeakTap = 83;  // the plug-in's latency at 48 kHz
constexpr int fadeOutTaps = 32;
constexpr int fadeInTaps = 8;
constexpr int fadeInLead = 2;     // the fade-in ends this many samples before the onset
constexpr double fadeOnsetFraction = 0.1;
constexpr float sampleScale = 1.0f / 32768.0f;
constexpr float roomScale = 1.0f / 32768.0f;
constexpr double roomEnergyPerEar = 0.25; // against 1 for the front pair
constexpr int roomSamples = 7200;

const std::vector<BlobWriter::Ring> gridRings {
    { -45.0f, 90 }, { -30.0f, 120 }, { -15.0f, 120 }, { 0.0f, 120 }, { 15.0f, 120 },
    { 30.0f, 120 }, { 45.0f, 90 }, { 60.0f, 60 }, { 75.0f, 30 }, { 90.0f, 1 },
};

int directionCount()
{
    int total = 0;
    for (const auto& ring : gridRings)
        total += ring.count;
    return total;
}

int frontIndex()
{
    int first = 0;
    for (const auto& ring : gridRings)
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

std::vector<MeasuredSet::Pair> filledGrid (const MeasuredSet& set)
{
    std::vector<MeasuredSet::Pair> grid;
    for (const auto& ring : gridRings)
        for (int i = 0; i < ring.count; ++i)
        {
            // The same single-precision azimuth the plug-in computes for this record.
            const auto azimuth = (float) i * 360.0f / (float) ring.count;
            grid.push_back (set.interpolated (azimuth, ring.elevation));
        }
    return grid;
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

void trimAndShape (std::vector<MeasuredSet::Pair>& grid, int leadDelay)
{
    for (auto& pair : grid)
    {
        pair.left = Signal::delayed (pair.left, leadDelay, taps);
        pair.right = Signal::delayed (pair.right, leadDelay, taps);
        shapeEdges (pair.left);
        shapeEdges (pair.right);
    }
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
    return peakTap == frontPeakTap;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "hrir_blob: %s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string sofaPath = argc > 1 ? argv[1] : "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
    const std::string outPath = argc > 2 ? argv[2] : "mit-kemar-48k.bin";

    MeasuredSet set;
    std::string error;
    if (! set.load (sofaPath, rate, error))
        return fail (error);
    set.equalise (diffuseFieldFilter (set));

    auto grid = filledGrid (set);
    const auto front = (size_t) frontIndex();
    const auto leadDelay = frontPeakTap - pairPeak (grid[front].left, grid[front].right);
    if (leadDelay < 0)
        return fail ("the front response peaks after tap " + std::to_string (frontPeakTap));
    trimAndShape (grid, leadDelay);

    const auto level = 1.0 / std::sqrt (energyPerEar (grid[front]));
    for (auto& pair : grid)
        scale (pair, level);

    BlobWriter blob;
    blob.header (taps, directionCount(), gridRings, sampleScale);
    float minGain = 1.0e9f, maxGain = 0.0f;
    std::vector<BlobWriter::Quantised> records;
    for (const auto& pair : grid)
    {
        records.push_back (BlobWriter::quantised (pair.left, pair.right, sampleScale));
        minGain = std::min (minGain, records.back().gain);
        maxGain = std::max (maxGain, records.back().gain);
        blob.direction (records.back());
    }

    int peakTap = 0;
    double runnerUpDb = 0.0;
    if (! frontPeakHolds (records[front], peakTap, runnerUpDb))
        return fail ("front pair peaks at tap " + std::to_string (peakTap) + ", not " + std::to_string (frontPeakTap));

    auto leftRoom = SmallRoom::render (set, 90.0, frontPeakTap, leadDelay, SmallRoom::Settings {});
    scale (leftRoom, std::sqrt (roomEnergyPerEar / energyPerEar (leftRoom)));
    const auto leftQuantised = BlobWriter::quantised (leftRoom.left, leftRoom.right, roomScale);
    // The right-side room mirrors the left: the same channels, swapped.
    const BlobWriter::Quantised rightQuantised { leftQuantised.gain, leftQuantised.right, leftQuantised.left };
    blob.roomHeader (2, roomSamples, roomScale);
    blob.room (90.0f, leftQuantised);
    blob.room (270.0f, rightQuantised);

    if (! blob.save (outPath))
        return fail ("cannot write " + outPath);
    std::printf ("%s: %zu bytes, lead delay %d, front peak at tap %d (next lobe %.2f dB), "
                 "direction gains %.6f..%.6f, room gain %.6f\n",
                 outPath.c_str(), blob.bytes().size(), leadDelay, peakTap, runnerUpDb, minGain, maxGain,
                 leftQuantised.gain);
    return 0;
}
