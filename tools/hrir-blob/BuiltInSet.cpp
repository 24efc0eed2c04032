#include "BuiltInSet.h"

#include "SmallRoom.h"

#include <mysofa.h>

#include <cmath>
#include <cstdio>
#include <memory>

using bnrl::HeadConverter;

namespace
{
constexpr float roomScale = 1.0f / 32768.0f;
constexpr double roomEnergyPerEar = 0.25; // against 1 for the front pair
constexpr int roomSamples = 7200;

struct SofaDeleter
{
    void operator() (MYSOFA_HRTF* h) const { mysofa_free (h); }
};
} // namespace

bool BuiltInSet::readMeasurements (const std::string& path, bnrl::SofaReader::Measurements& out, std::string& error)
{
    int err = 0;
    std::unique_ptr<MYSOFA_HRTF, SofaDeleter> sofa (mysofa_load (path.c_str(), &err));
    if (sofa == nullptr || err != MYSOFA_OK)
    {
        error = "cannot read " + path + " (libmysofa error " + std::to_string (err) + ")";
        return false;
    }
    if (sofa->R != 2 || sofa->C != 3 || sofa->DataSamplingRate.elements < 1)
    {
        error = "expected two receivers and one sample rate";
        return false;
    }
    mysofa_tospherical (sofa.get());

    out = {};
    out.rate = (double) sofa->DataSamplingRate.values[0];
    const auto taps = sofa->N;
    for (unsigned m = 0; m < sofa->M; ++m)
    {
        const auto* ir = sofa->DataIR.values + (size_t) m * 2 * taps;
        bnrl::SofaReader::Response r;
        r.azimuth = sofa->SourcePosition.values[3 * m];
        r.elevation = sofa->SourcePosition.values[3 * m + 1];
        r.left.assign (ir, ir + taps);
        r.right.assign (ir + taps, ir + 2 * taps);
        out.responses.push_back (std::move (r));
    }
    return true;
}

bool BuiltInSet::make (const std::string& sofaPath, std::string& error)
{
    bnrl::SofaReader::Measurements measurements;
    if (! readMeasurements (sofaPath, measurements, error))
        return false;
    set.load (measurements, rate);
    set.equalise (HeadConverter::diffuseFieldFilter (set));
    return converter.make (set, error);
}

bnrl::MeasuredSet::Pair BuiltInSet::inBlobFrame (size_t measuredIndex) const
{
    const auto& r = set.responses()[measuredIndex];
    return converter.framed ({ r.left, r.right });
}

bnrl::MeasuredSet::Pair BuiltInSet::interpolatedInBlobFrame (double azimuth, double elevation) const
{
    return converter.framed (set.interpolated (azimuth, elevation));
}

bool BuiltInSet::write (const std::string& outPath, std::string& error, std::string& summary) const
{
    bnrl::BlobWriter blob;
    HeadConverter::Written written;
    if (! converter.writeDirections (blob, false, written, error))
        return false;

    auto leftRoom = SmallRoom::render (set, 90.0, frontPeakTap, leadDelay(), SmallRoom::Settings {});
    HeadConverter::scale (leftRoom, std::sqrt (roomEnergyPerEar / HeadConverter::energyPerEar (leftRoom)));
    const auto leftQuantised = bnrl::BlobWriter::quantised (leftRoom.left, leftRoom.right, roomScale);
    // The right-side room mirrors the left: the same channels, swapped.
    const bnrl::BlobWriter::Quantised rightQuantised { leftQuantised.gain, leftQuantised.right, leftQuantised.left };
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
                   blob.bytes().size(), leadDelay(), written.frontPeak, written.runnerUpDb, written.minGain,
                   written.maxGain, leftQuantised.gain);
    summary = line;
    return true;
}
