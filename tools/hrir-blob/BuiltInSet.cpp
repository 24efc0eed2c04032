/*
 * Builds the built-in head blob from a SOFA file. make reads the measurements, loads them at the
 * class's rate, equalises them with the set's own diffuse-field filter and prepares the converter;
 * write depends on a successful make. write stores the converted directions and then two room
 * responses, the left one at 90 and its mirror at 270. It reports size, delays and gains through
 * summary.
 */
#include "BuiltInSet.h"

#include "SmallRoom.h"

#include <cmath>
#include <cstdio>

using bnrl::HeadConverter;

namespace
{
// Room samples are quantised with this step and a per-room gain.
constexpr float roomScale = 1.0f / 32768.0f;
constexpr double roomEnergyPerEar = 0.25; // against 1 for the front pair
constexpr int roomSamples = 7200;
} // namespace

bool BuiltInSet::make (const std::string& sofaPath, std::string& error)
{
    bnrl::SofaReader::Measurements measurements;
    if (! bnrl::SofaReader::readFile (sofaPath, measurements, error))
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
    // The factor sets each ear's energy to roomEnergyPerEar: a rendered energy of 1.0 per ear
    // gives sqrt(0.25 / 1) = 0.5.
    HeadConverter::scale (leftRoom, std::sqrt (roomEnergyPerEar / HeadConverter::energyPerEar (leftRoom)));
    const auto leftQuantised = bnrl::BlobWriter::quantised (leftRoom.left, leftRoom.right, roomScale);
    // The right-side room mirrors the left: the same channels, swapped.
    const bnrl::BlobWriter::Quantised rightQuantised { leftQuantised.gain, leftQuantised.right, leftQuantised.left };
    // The header announces two rooms, so it must agree with the two room calls that follow.
    blob.roomHeader (2, roomSamples, roomScale);
    blob.room (90.0f, leftQuantised);
    blob.room (270.0f, rightQuantised);

    if (! blob.save (outPath))
    {
        error = "cannot write " + outPath;
        return false;
    }
    // snprintf truncates the summary at 255 characters rather than overflowing.
    char line[256];
    std::snprintf (line, sizeof (line),
                   "%zu bytes, lead delay %d, front peak at tap %d (next lobe %.2f dB), direction gains %.6f..%.6f, "
                   "room gain %.6f",
                   blob.bytes().size(), leadDelay(), written.frontPeak, written.runnerUpDb, written.minGain,
                   written.maxGain, leftQuantised.gain);
    summary = line;
    return true;
}
