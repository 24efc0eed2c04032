// Reading SOFA head files: the synthetic fixtures (tools/sofa-fixtures writes them), Debian's
// MIT KEMAR file, and one refused file per fault.
#include "dsp/SofaReader.h"
#include "dsp/HrirAlignment.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
using bnrl::SofaReader;

// The same path that KemarMeasurements.cpp reads.
const std::string kemarFile = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

std::string fixture (const std::string& name)
{
    return std::string (AUROLEN_SOURCE_DIR) + "/tests/hrtf/fixtures/" + name;
}

// Returns m even on failure so the caller can continue; success also requires an empty error.
SofaReader::Measurements readOrFail (const std::string& path)
{
    SofaReader::Measurements m;
    std::string error;
    EXPECT_TRUE (SofaReader::readFile (path, m, error)) << path << ": " << error;
    EXPECT_TRUE (error.empty());
    return m;
}

// remainder folds the azimuth gap into -180 to 180, so 359 and 1 are 2 degrees apart. Distances
// are in squared degrees, and azimuth is not scaled by elevation: for a target of 270, 0, a
// response at 268, 3 scores 13. Ties go to the first response.
const SofaReader::Response& nearest (const SofaReader::Measurements& m, double azimuth, double elevation)
{
    const auto distance = [&] (const SofaReader::Response& r) {
        const auto da = std::remainder (r.azimuth - azimuth, 360.0);
        return da * da + (r.elevation - elevation) * (r.elevation - elevation);
    };
    return *std::min_element (m.responses.begin(), m.responses.end(),
                              [&] (const auto& a, const auto& b) { return distance (a) < distance (b); });
}

double energy (const std::vector<double>& x)
{
    double e = 0.0;
    for (auto v : x)
        e += v * v;
    return e;
}

// First sample reaching half the response's peak: when the ear hears the source.
size_t onset (const std::vector<double>& x)
{
    double peak = 0.0;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    for (size_t n = 0; n < x.size(); ++n)
        if (std::abs (x[n]) >= 0.5 * peak)
            return n;
    return x.size();
}

// The energy-weighted mean sample index. An impulse at 5 gives 5, and equal impulses at 4 and 6
// also give 5. Silence divides 0 by 0.
double centroid (const std::vector<double>& x)
{
    double weighted = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
        weighted += (double) n * x[n] * x[n];
    return weighted / energy (x);
}

struct Accepted
{
    std::string path;
    double rate;
    size_t count;
    std::string name;
    size_t length;
};

// Expected rate, direction count, name and per-ear length for each file. Files with delays folded
// into the taps are longer than the 48 samples of the plain fixtures.
const Accepted accepted[] = {
    { fixture ("rings-44k.sofa"), 44100.0, 79, "Synthetic rings 44.1 kHz", 48 },
    { fixture ("rings-96k.sofa"), 96000.0, 79, "Synthetic rings 96 kHz", 96 },
    { fixture ("rings-44k-cartesian.sofa"), 44100.0, 79, "Synthetic rings 44.1 kHz, cartesian", 48 },
    { fixture ("rings-44k-swapped.sofa"), 44100.0, 79, "Synthetic rings 44.1 kHz, right ear first", 48 },
    { fixture ("rings-44k-delay.sofa"), 44100.0, 79, "Synthetic rings 44.1 kHz, delays apart", 48 + 29 },
    { fixture ("rings-44k-shared-delay.sofa"), 44100.0, 79, "Synthetic sphere", 48 + 3 },
    { fixture ("distances-44k.sofa"), 44100.0, 79, "Synthetic rings at three distances", 48 },
    { fixture ("spiral-48k.sofa"), 48000.0, 60, "Synthetic spiral 48 kHz", 48 },
    { kemarFile, 44100.0, 710, "MIT KEMAR, normal pinna", 512 },
};
} // namespace

TEST (SofaReader, AcceptedFilesReadWithTheirRateCountNameAndLength)
{
    for (const auto& file : accepted)
    {
        SCOPED_TRACE (file.path);
        const auto m = readOrFail (file.path);
        EXPECT_EQ (m.rate, file.rate);
        EXPECT_EQ (m.responses.size(), file.count);
        EXPECT_EQ (m.name, file.name);
        for (const auto& r : m.responses)
        {
            // ASSERT stops at the first bad response, so one broken file does not flood the
            // output.
            ASSERT_EQ (r.left.size(), file.length);
            ASSERT_EQ (r.right.size(), file.length);
            // The reader must bring every azimuth into [0, 360) and every elevation into [-90,
            // 90].
            ASSERT_GE (r.azimuth, 0.0);
            ASSERT_LT (r.azimuth, 360.0);
            ASSERT_GE (r.elevation, -90.0);
            ASSERT_LE (r.elevation, 90.0);
        }
    }
}

// SOFA azimuth turns counter-clockwise: 270 is the right, 90 the left.
TEST (SofaReader, ASourceOnOneSideReachesThatEarEarlierAndLouder)
{
    for (const auto& file : accepted)
    {
        SCOPED_TRACE (file.path);
        const auto m = readOrFail (file.path);
        const auto& right = nearest (m, 270.0, 0.0);
        EXPECT_LT (onset (right.right), onset (right.left));
        // The near ear must carry more than twice the energy, which is about 3 dB.
        EXPECT_GT (energy (right.right), 2.0 * energy (right.left));
        const auto& left = nearest (m, 90.0, 0.0);
        EXPECT_LT (onset (left.left), onset (left.right));
        EXPECT_GT (energy (left.left), 2.0 * energy (left.right));
    }
}

TEST (SofaReader, TwinsInOtherConventionsReadAsTheSameHead)
{
    const auto reference = readOrFail (fixture ("rings-44k.sofa"));
    const auto cartesian = readOrFail (fixture ("rings-44k-cartesian.sofa"));
    const auto swapped = readOrFail (fixture ("rings-44k-swapped.sofa"));
    const auto delays = readOrFail (fixture ("rings-44k-delay.sofa"));
    const auto distances = readOrFail (fixture ("distances-44k.sofa"));
    // Counts are asserted first because every twin is indexed below by the reference's i.
    for (const auto* twin : { &cartesian, &swapped, &delays, &distances })
        ASSERT_EQ (twin->responses.size(), reference.responses.size());

    const auto length = reference.responses.front().left.size();
    for (size_t i = 0; i < reference.responses.size(); ++i)
    {
        const auto& r = reference.responses[i];
        SCOPED_TRACE ("azimuth " + std::to_string (r.azimuth) + ", elevation " + std::to_string (r.elevation));
        // Positions pass through single precision inside libmysofa.
        EXPECT_NEAR (cartesian.responses[i].azimuth, r.azimuth, 1e-3);
        EXPECT_NEAR (cartesian.responses[i].elevation, r.elevation, 1e-3);
        // Converting positions must not touch the samples, and swapped receivers must come back in
        // left-right order exactly.
        EXPECT_EQ (cartesian.responses[i].left, r.left);
        EXPECT_EQ (swapped.responses[i].left, r.left);
        EXPECT_EQ (swapped.responses[i].right, r.right);

        // Delays kept apart are whole samples here, so folding them in is exact.
        const auto& d = delays.responses[i];
        for (size_t n = 0; n < d.left.size(); ++n)
        {
            // Past the reference length, the longer delayed responses must be zero.
            ASSERT_NEAR (d.left[n], n < length ? r.left[n] : 0.0, 1e-12) << n;
            ASSERT_NEAR (d.right[n], n < length ? r.right[n] : 0.0, 1e-12) << n;
        }

        // The 1.4 m set is the one kept; the file makes sets quieter with distance.
        for (size_t n = 0; n < length; ++n)
            ASSERT_NEAR (distances.responses[i].left[n] * 1.4 / 1.5, r.left[n], 1e-6) << n;
    }
}

TEST (SofaReader, OneDelayForAllMeasurementsMovesEveryResponseOfThatEar)
{
    const auto reference = readOrFail (fixture ("rings-44k.sofa"));
    const auto shared = readOrFail (fixture ("rings-44k-shared-delay.sofa")); // left 0, right 2.5 samples
    ASSERT_EQ (shared.responses.size(), reference.responses.size());
    for (size_t i = 0; i < reference.responses.size(); ++i)
    {
        const auto& r = reference.responses[i];
        const auto& s = shared.responses[i];
        // The left delay is 0, so that ear matches exactly. The right delay of 2.5 samples is
        // fractional and reshapes the taps, so only its centroid is checked, within 0.1 sample.
        EXPECT_NEAR (centroid (s.left), centroid (r.left), 1e-9);
        EXPECT_NEAR (energy (s.left), energy (r.left), 1e-9);
        EXPECT_NEAR (centroid (s.right), centroid (r.right) + 2.5, 0.1);
    }
}

TEST (SofaReader, BadFilesAreRefusedWithOneSentenceAndNothingRead)
{
    const auto folder = makeUniqueTempFolder ("aurolen-sofa");
    ASSERT_TRUE (folder.isDirectory());
    // Sparse: the size is checked before anything is read.
    const auto huge = folder.getChildFile ("huge.sofa").getFullPathName().toStdString();
    // Needs the truncate tool and a shell; it creates a file larger than the reader's limit
    // without writing its contents.
    ASSERT_EQ (std::system (("truncate -s 201M '" + huge + "'").c_str()), 0);

    const struct
    {
        std::string path, sentence;
    } refused[] = {
        { fixture ("bad-not-sofa.sofa"), "The file is not a SOFA file." },
        { fixture ("bad-truncated.sofa"), "The SOFA file is damaged or incomplete." },
        { fixture ("bad-convention.sofa"), "convention \"GeneralFIR\"; only SimpleFreeFieldHRIR" },
        { fixture ("bad-one-receiver.sofa"), "The file has 1 receiver; a head needs exactly 2" },
        { fixture ("bad-few-directions.sofa"), "The file has only 40 directions; a head needs at least 50." },
        { fixture ("bad-no-horizontal.sofa"), "does not cover the horizontal plane" },
        { fixture ("bad-horizontal-gap.sofa"), "does not cover the horizontal plane" },
        { fixture ("bad-nan-sample.sofa"), "invalid numbers (NaN or infinity)" },
        { fixture ("bad-inf-position.sofa"), "invalid numbers (NaN or infinity)" },
        { fixture ("bad-nan-delay.sofa"), "invalid numbers (NaN or infinity)" },
        { fixture ("bad-rate-low.sofa"), "sample rate of 4000 Hz is outside the 8 to 384 kHz" },
        { fixture ("bad-rate-high.sofa"), "sample rate of 768000 Hz is outside the 8 to 384 kHz" },
        { fixture ("bad-dimensions.sofa"), "damaged: its arrays do not match its dimensions" },
        { fixture ("bad-measurements.sofa"), "damaged: its arrays do not match its dimensions" },
        { fixture ("found/endless-loop.sofa"), "The SOFA file is damaged: reading it did not finish." },
        { fixture ("found/points-past-end-1.sofa"), "The SOFA file is damaged or incomplete." },
        { fixture ("found/points-past-end-2.sofa"), "The SOFA file is damaged or incomplete." },
        { fixture ("found/leaks.sofa"), "The SOFA file is damaged or incomplete." },
        { huge, "The file is larger than 200 MB" },
        { folder.getChildFile ("missing.sofa").getFullPathName().toStdString(), "The file cannot be opened." },
    };
    for (const auto& file : refused)
    {
        SCOPED_TRACE (file.path);
        SofaReader::Measurements m;
        // m starts out non-empty so that the checks below show each refusal clears it.
        m.rate = 1.0;
        m.responses.resize (3);
        std::string error;
        EXPECT_FALSE (SofaReader::readFile (file.path, m, error));
        EXPECT_NE (error.find (file.sentence), std::string::npos) << error;
        // Exactly one full stop, so no error sentence may contain a decimal point; rates are
        // written as 8 to 384 kHz for this reason.
        EXPECT_EQ (std::count (error.begin(), error.end(), '.'), 1) << error; // one sentence
        EXPECT_TRUE (m.responses.empty());
        EXPECT_EQ (m.rate, 0.0);
        EXPECT_TRUE (m.name.empty());
    }
    folder.deleteRecursively();
}

TEST (SofaReader, BytesInMemoryReadAsTheFileDoes)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (fixture ("spiral-48k.sofa")).loadFileAsData (bytes));
    SofaReader::Measurements m;
    std::string error;
    ASSERT_TRUE (SofaReader::read (bytes.getData(), bytes.getSize(), m, error)) << error;
    // 60 directions, as the accepted table lists for this fixture.
    EXPECT_EQ (m.responses.size(), 60u);

    // Every prefix of a good file is refused, never crashes.
    for (size_t size : { (size_t) 0, (size_t) 7, (size_t) 8, (size_t) 600, bytes.getSize() / 3, bytes.getSize() - 1 })
    {
        EXPECT_FALSE (SofaReader::read (bytes.getData(), size, m, error)) << size;
        EXPECT_FALSE (error.empty());
        EXPECT_TRUE (m.responses.empty());
    }
}
