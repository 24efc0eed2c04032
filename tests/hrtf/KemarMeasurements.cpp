/*
 * Reads the KEMAR SOFA file once and resamples that head onto a spiral of directions.
 * kemarMeasurements keeps its result in a function-local static, which is empty when the file
 * cannot be read or SofaReader refuses it. kemarOnSpiral loads those measurements into a
 * MeasuredSet at the requested rate, then asks it for an interpolated pair at each spiral point.
 */
#include "hrtf/KemarMeasurements.h"

#include "dsp/MeasuredSet.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace bnrltest
{
namespace
{
constexpr const char* kemarFile = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
constexpr double pi = 3.14159265358979323846;
// About 137.5 degrees; stepping the azimuth by it keeps successive points from lining up in
// columns.
constexpr double goldenAngle = 180.0 * (3.0 - 2.2360679774997896964); // degrees
constexpr double lowestMeasured = -40.0;
} // namespace

const bnrl::SofaReader::Measurements& kemarMeasurements()
{
    // The lambda runs only on the first call, and every later call returns the same object.
    static const auto measurements = []
    {
        bnrl::SofaReader::Measurements m;
        std::ifstream file (kemarFile, std::ios::binary);
        const std::vector<char> bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
        std::string error;
        // Checking for no bytes first keeps an empty buffer away from the reader. On a refusal, m
        // is reset so that no partial result is kept; BNRL_NEEDS_KEMAR tests for exactly this
        // emptiness.
        if (bytes.empty() || ! bnrl::SofaReader::read (bytes.data(), bytes.size(), m, error))
            m = {};
        return m;
    }();
    return measurements;
}

bnrl::SofaReader::Measurements kemarOnSpiral (int count, double rate)
{
    bnrl::MeasuredSet set;
    set.load (kemarMeasurements(), rate);
    bnrl::SofaReader::Measurements out;
    out.rate = rate;
    out.name = "KEMAR on a spiral";
    const auto lowest = std::sin (lowestMeasured * pi / 180.0);
    for (int k = 0; k < count; ++k)
    {
        // Equal steps in z, taken at bin centres, give bands of equal area on the sphere. With
        // count 600, k = 0 lands near -39.9 degrees and k = 599 near 87.2.
        const auto z = lowest + (1.0 - lowest) * ((double) k + 0.5) / (double) count;
        bnrl::SofaReader::Response r;
        r.elevation = std::asin (z) * 180.0 / pi;
        // k = 1, 2 and 3 give about 137.5, 275.0 and 52.5 degrees.
        r.azimuth = std::fmod ((double) k * goldenAngle, 360.0);
        // The set was loaded at rate, so these interpolated taps match out.rate.
        auto pair = set.interpolated (r.azimuth, r.elevation);
        r.left = std::move (pair.left);
        r.right = std::move (pair.right);
        out.responses.push_back (std::move (r));
    }
    return out;
}
} // namespace bnrltest
