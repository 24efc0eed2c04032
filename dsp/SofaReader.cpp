/*
 * Turns the bytes of a SOFA file into SofaReader::Measurements through a chain of checks; any
 * check refuses by throwing a Refusal, and read() turns that into the error sentence. loaded()
 * tests size and signature, then hands the bytes to SofaRaw::load. convert() checks convention,
 * array sizes and numbers before anything indexes an array, then derives the rate, the positions,
 * the kept distance set and the padded length, and only then copies responses. The order matters:
 * rateOf, positionsOf, leftReceiver and response index the arrays on the strength of M, R and N
 * alone, so checkSizes must run before any of them.
 */
#include "SofaReader.h"

#include "HrirAlignment.h"
#include "SofaRaw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bnrl
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double preferredDistance = 1.5; // metres
constexpr double horizontalBand = 10.0;   // degrees either side of ear level
constexpr double largestHorizontalGap = 90.0;
constexpr size_t fewestDirections = 50;
// At 48 kHz this allows delays of up to 2400 samples.
constexpr double longestDelay = 0.05;        // seconds; ears are a millisecond apart
// 2^25 samples in all: 1000 kept directions, both ears, may each be up to 16777 samples long.
constexpr uint64_t mostSamples = 1ull << 25; // of all responses kept, both ears, after delays
constexpr size_t longestName = 120;          // bytes

// A refusal: one sentence for the user.
struct Refusal
{
    std::string sentence;
};

std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r\n");
    // All-whitespace input gives npos here and becomes an empty string.
    if (first == std::string::npos)
        return {};
    return s.substr (first, s.find_last_not_of (" \t\r\n") - first + 1);
}

// Shown in the window: no control characters, and short, cut on a UTF-8 character boundary.
std::string displayable (std::string s)
{
    for (auto& c : s)
        if ((unsigned char) c < 0x20 || c == 0x7f)
            c = ' ';
    s = trimmed (s);
    if (s.size() > longestName)
    {
        auto end = longestName;
        // A byte of the form 10xxxxxx continues a multi-byte character, so stepping back past such
        // bytes puts the cut just before a lead byte, and a character split at byte 120 is dropped
        // whole. s[end] is in range because s is longer than longestName here.
        while (end > 0 && ((unsigned char) s[end] & 0xc0) == 0x80)
            --end;
        s = trimmed (s.substr (0, end));
    }
    return s;
}

std::string nameOf (const SofaRaw& sofa)
{
    auto name = displayable (sofa.title);
    // The fallback is used only when the cleaned title is empty. If database and listener are
    // empty too, the joining space is trimmed away and the name is empty.
    if (name.empty())
        name = displayable (sofa.database + " " + sofa.listener);
    return name;
}

bool finite (const std::vector<float>& a)
{
    return std::all_of (a.begin(), a.end(), [] (float v) { return std::isfinite (v); });
}

std::string hertz (double rate)
{
    char text[64];
    // %.6g keeps the sentence short: 44100 prints as 44100 and 7.5 as 7.5.
    std::snprintf (text, sizeof (text), "%.6g", rate);
    return text;
}

bool hasHdf5Signature (const void* data, size_t size)
{
    static constexpr unsigned char signature[8] = { 0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n' };
    // The length test comes first, so memcmp never reads past a buffer shorter than the signature.
    return size >= sizeof (signature) && std::memcmp (data, signature, sizeof (signature)) == 0;
}

std::string tooLarge()
{
    // largestFile is 200 MiB, so the sentence reads 200 MB.
    return "The file is larger than " + std::to_string (SofaReader::largestFile / (1024 * 1024))
           + " MB, too large for a head.";
}

void checkSizeAndSignature (const void* data, size_t size)
{
    // Tested before the signature: an empty buffer would otherwise fail the signature test and be
    // called not a SOFA file.
    if (size == 0)
        throw Refusal { "The file is empty." };
    if (size > SofaReader::largestFile)
        throw Refusal { tooLarge() };
    if (! hasHdf5Signature (data, size))
        throw Refusal { "The file is not a SOFA file." };
}

SofaRaw loaded (const void* data, size_t size)
{
    checkSizeAndSignature (data, size);
    SofaRaw raw;
    std::string error;
    // SofaRaw::load's own sentence is passed on unchanged.
    if (! SofaRaw::load (data, size, raw, error))
        throw Refusal { error };
    return raw;
}

void checkConvention (const SofaRaw& sofa)
{
    if (sofa.convention != "SimpleFreeFieldHRIR")
        throw Refusal { "The file follows the SOFA convention \"" + displayable (sofa.convention)
                        + "\"; only SimpleFreeFieldHRIR files can be loaded as a head." };
    // A missing DataType is accepted; only a named type other than FIR is refused.
    if (! sofa.dataType.empty() && sofa.dataType != "FIR")
        throw Refusal { "The file holds \"" + displayable (sofa.dataType) + "\" data, not impulse responses (FIR)." };
    // With exactly two receivers, leftReceiver and convert can take receivers 0 and 1 as the two
    // ears.
    if (sofa.R != 2)
        throw Refusal { "The file has " + std::to_string (sofa.R) + (sofa.R == 1 ? " receiver" : " receivers")
                        + "; a head needs exactly 2, one per ear." };
}

// Every array must hold exactly what the dimensions promise before any of it is read.
void checkSizes (const SofaRaw& sofa)
{
    const Refusal damaged { "The SOFA file is damaged: its arrays do not match its dimensions." };
    const uint64_t m = sofa.M, r = sofa.R, n = sofa.N;
    // C must be 3 because positions are read as triples. A zero M or N would leave nothing to read
    // and would let rateOf index an empty array.
    if (m == 0 || n == 0 || sofa.C != 3)
        throw damaged;
    // Dimensions come from text in the file and may be anything; the products stay far from
    // overflow once each factor is below the file size.
    if (m > SofaReader::largestFile || n > SofaReader::largestFile)
        throw damaged;
    const auto holds = [] (const std::vector<float>& a, std::initializer_list<uint64_t> sizes) {
        return std::find (sizes.begin(), sizes.end(), (uint64_t) a.size()) != sizes.end();
    };
    // Each array may take only the shapes listed. Rates are one shared value or one per
    // measurement; delays are absent, one per receiver or one per receiver per measurement;
    // receivers are absent, fixed or per measurement. For M = 100, R = 2, N = 256, ir must hold
    // exactly 51200 floats and sources 300.
    if (! holds (sofa.ir, { m * r * n }) || ! holds (sofa.sources, { m * 3 }) || ! holds (sofa.rates, { 1, m })
        || ! holds (sofa.delays, { 0, r, m * r }) || ! holds (sofa.receivers, { 0, r * 3, r * 3 * m }))
        throw damaged;
}

void checkNumbers (const SofaRaw& sofa)
{
    // Every array is scanned, so the later arithmetic on distances, delays and rates never meets
    // NaN or infinity.
    for (const auto* a : { &sofa.ir, &sofa.sources, &sofa.rates, &sofa.delays, &sofa.receivers })
        if (! finite (*a))
            throw Refusal { "The file holds invalid numbers (NaN or infinity)." };
}

double rateOf (const SofaRaw& sofa)
{
    const auto& rates = sofa.rates;
    // rates holds at least one value, since checkSizes accepted only sizes 1 or M, with M above 0.
    const double rate = rates[0];
    for (auto r : rates)
        if (r != rates[0])
            throw Refusal { "The file's measurements have different sample rates." };
    // The negated range test would also reject a NaN.
    if (! (rate >= SofaReader::lowestRate && rate <= SofaReader::highestRate))
        throw Refusal { "The file's sample rate of " + hertz (rate) + " Hz is outside the 8 to 384 kHz a head can use." };
    return rate;
}

// Which receiver is the left ear: the one further along +y (SOFA's left). Files that give no
// usable positions keep SOFA's customary order, left first.
int leftReceiver (const SofaRaw& sofa)
{
    const auto& p = sofa.receivers;
    if (p.empty())
        return 0;
    // Six values (R = 2, C = 3) are shared by all measurements. Otherwise they repeat as R,C,M,
    // and a stride of M reads the first measurement's values.
    const size_t stride = p.size() == 6 ? 1 : sofa.M; // R,C,I or R,C,M
    const auto y = [&] (int receiver) {
        const auto at = [&] (int c) { return (double) p[(size_t) (receiver * 3 + c) * stride]; };
        if (sofa.receiverType != "spherical")
            return at (1);
        // Spherical receiver positions are azimuth, elevation and distance in degrees, and y =
        // r·cos(elevation)·sin(azimuth): azimuth 90, elevation 0 and distance 0.09 give y = 0.09.
        return at (2) * std::cos (at (1) * pi / 180.0) * std::sin (at (0) * pi / 180.0);
    };
    const auto y0 = y (0), y1 = y (1);
    // Receiver 1 becomes the left ear only when it lies clearly further along +y; equal positions
    // keep receiver 0 as left.
    return y1 > y0 + 1e-9 ? 1 : 0;
}

struct Position
{
    double azimuth = 0.0, elevation = 0.0, distance = 0.0;
};

double wrapped (double azimuth)
{
    // -90 gives fmod -90, then 270. A tiny negative such as -1e-20 becomes exactly 360 after
    // adding 360, and the return maps that to 0 so the result stays in [0, 360).
    auto a = std::fmod (azimuth, 360.0);
    if (a < 0.0)
        a += 360.0;
    return a >= 360.0 ? 0.0 : a + 0.0; // + 0.0 turns -0 into 0
}

std::vector<Position> positionsOf (const SofaRaw& sofa)
{
    const Refusal invalid { "The file's source positions are invalid." };
    const auto& p = sofa.sources;
    // Any source type other than cartesian is read as spherical azimuth, elevation and distance.
    const bool cartesian = sofa.sourceType == "cartesian";
    std::vector<Position> positions (sofa.M);
    for (size_t m = 0; m < sofa.M; ++m)
    {
        const double a = p[3 * m], b = p[3 * m + 1], c = p[3 * m + 2];
        auto& out = positions[m];
        if (cartesian)
        {
            out.distance = std::sqrt (a * a + b * b + c * c);
            // A zero distance has no direction, and an overflowing sum of squares gives infinity;
            // both are refused.
            if (! (out.distance > 0.0) || ! std::isfinite (out.distance))
                throw invalid;
            out.azimuth = std::atan2 (b, a) * 180.0 / pi;
            // (0, 1, 0) gives distance 1, azimuth 90 (the left) and elevation 0. The clamp keeps
            // asin's argument in range when rounding pushes c/distance just past ±1.
            out.elevation = std::asin (std::clamp (c / out.distance, -1.0, 1.0)) * 180.0 / pi;
        }
        else
        {
            // Elevations up to 0.001 degrees beyond ±90 count as rounding and are clamped.
            // Negative distances are refused, while zero is kept.
            if (std::abs (b) > 90.0 + 1e-3 || c < 0.0)
                throw invalid;
            out = { a, std::clamp (b, -90.0, 90.0), c };
        }
        out.azimuth = wrapped (out.azimuth);
    }
    return positions;
}

// Measurements at the distance nearest 1.5 m (files measured at several distances hold one
// full set per distance; a set's own distances differ only by rounding).
std::vector<size_t> nearestSet (const std::vector<Position>& positions)
{
    // positions is never empty here, because checkSizes refused M = 0.
    double best = positions.front().distance;
    for (const auto& p : positions)
        if (std::abs (p.distance - preferredDistance) < std::abs (best - preferredDistance))
            best = p.distance;
    // The tolerance grows with distance. At 1.5 m it is 0.005 + 0.015 = 0.02 m, so a set measured
    // from 1.48 to 1.52 m is kept whole.
    const auto tolerance = 0.005 + 0.01 * best;
    std::vector<size_t> kept;
    for (size_t m = 0; m < positions.size(); ++m)
        if (std::abs (positions[m].distance - best) <= tolerance)
            kept.push_back (m);
    return kept;
}

void checkCoverage (const std::vector<Position>& positions, const std::vector<size_t>& kept)
{
    if (kept.size() < fewestDirections)
        throw Refusal { "The file has only " + std::to_string (kept.size()) + " directions; a head needs at least "
                        + std::to_string (fewestDirections) + "." };
    std::vector<std::pair<double, double>> directions;
    for (auto m : kept)
        directions.emplace_back (positions[m].azimuth, positions[m].elevation);
    if (! SofaReader::coversHorizontalPlane (directions))
        throw Refusal { "The file does not cover the horizontal plane all around the head." };
}

// Data.Delay in samples: one pair for all measurements or one per measurement.
double delayOf (const SofaRaw& sofa, size_t measurement, int receiver)
{
    const auto& d = sofa.delays;
    if (d.empty())
        return 0.0;
    // Exactly R entries means one pair for all measurements. Otherwise checkSizes guaranteed M·R
    // entries, indexed by measurement and then receiver; with M = 1 both readings agree.
    return d[d.size() == sofa.R ? (size_t) receiver : measurement * sofa.R + (size_t) receiver];
}

size_t paddedLength (const SofaRaw& sofa, double rate, const std::vector<size_t>& kept)
{
    double longest = 0.0;
    for (const double delay : sofa.delays)
    {
        // Every stored delay is checked, not only those of kept measurements.
        if (delay < 0.0 || delay > longestDelay * rate)
            throw Refusal { "The file's interaural delays are out of range." };
        longest = std::max (longest, delay);
    }
    // The extra room for the longest delay lets every response share one length: N = 256 with a
    // largest delay of 12.3 gives 269.
    const auto length = (size_t) sofa.N + (size_t) std::ceil (longest);
    // The count covers both ears of every kept direction; with M and N bounded by checkSizes, the
    // 64-bit product cannot overflow.
    if ((uint64_t) kept.size() * 2 * length > mostSamples)
        throw Refusal { "The file's responses are too long to load as a head." };
    return length;
}

std::vector<double> response (const SofaRaw& sofa, size_t measurement, int receiver, size_t length)
{
    // Data.IR is laid out by measurement, receiver and sample, so this points at the N samples of
    // one ear of one measurement.
    const auto* ir = sofa.ir.data() + (measurement * sofa.R + (size_t) receiver) * sofa.N;
    std::vector<double> h (ir, ir + sofa.N);
    const auto delay = delayOf (sofa, measurement, receiver);
    // With no delay the response is only zero-padded, so left and right still come out at the same
    // length.
    if (delay > 0.0)
        return HrirAlignment::shifted (h, delay, length);
    h.resize (length, 0.0);
    return h;
}

void convert (const SofaRaw& sofa, SofaReader::Measurements& out)
{
    checkConvention (sofa);
    checkSizes (sofa);
    checkNumbers (sofa);
    const auto rate = rateOf (sofa);
    const auto positions = positionsOf (sofa);
    const auto kept = nearestSet (positions);
    checkCoverage (positions, kept);
    const auto length = paddedLength (sofa, rate, kept);
    // Decided once from the receivers' positions and applied to every measurement.
    const auto left = leftReceiver (sofa);

    out.rate = rate;
    out.name = nameOf (sofa);
    out.responses.reserve (kept.size());
    for (auto m : kept)
    {
        SofaReader::Response r;
        r.azimuth = positions[m].azimuth;
        r.elevation = positions[m].elevation;
        r.left = response (sofa, m, left, length);
        r.right = response (sofa, m, 1 - left, length);
        out.responses.push_back (std::move (r));
    }
}
} // namespace

bool SofaReader::coversHorizontalPlane (const std::vector<std::pair<double, double>>& directions)
{
    std::vector<double> azimuths;
    for (const auto& [azimuth, elevation] : directions)
        if (std::abs (elevation) <= horizontalBand)
            azimuths.push_back (std::fmod (std::fmod (azimuth, 360.0) + 360.0, 360.0));
    if (azimuths.empty())
        return false;
    std::sort (azimuths.begin(), azimuths.end());
    // The wrap-around gap runs from the largest azimuth back to the smallest. 0, 90, 180, 270 give
    // gaps of 90 all round and pass; 0, 90, 180 leave 180 from 180 back to 0 and fail. A single
    // azimuth leaves a gap of 360.
    auto gap = azimuths.front() + 360.0 - azimuths.back();
    for (size_t i = 1; i < azimuths.size(); ++i)
        gap = std::max (gap, azimuths[i] - azimuths[i - 1]);
    return gap <= largestHorizontalGap;
}

bool SofaReader::read (const void* data, size_t size, Measurements& out, std::string& error)
{
    // out is emptied before parsing and again after any failure, so a caller never sees half a
    // head.
    out = {};
    error.clear();
    try
    {
        convert (loaded (data, size), out);
        return true;
    }
    catch (const Refusal& refusal)
    {
        error = refusal.sentence;
    }
    catch (const std::bad_alloc&)
    {
        // An allocation failure on a huge but consistent file becomes a refusal sentence instead
        // of an exception for the caller.
        error = "The file is too large to load as a head.";
    }
    out = {};
    return false;
}

bool SofaReader::readFile (const std::string& path, Measurements& out, std::string& error)
{
    out = {};
    std::error_code failed;
    const auto size = std::filesystem::file_size (path, failed);
    // A path whose size cannot be found is reported as one that cannot be opened.
    if (failed)
    {
        error = "The file cannot be opened.";
        return false;
    }
    // Refused from the reported size alone, before any buffer is allocated or any byte read.
    if (size > largestFile)
    {
        error = tooLarge();
        return false;
    }
    std::ifstream in (path, std::ios::binary);
    std::vector<char> bytes ((size_t) size);
    // A stream that failed to open, or a short read, fails here.
    if (! in.read (bytes.data(), (std::streamsize) bytes.size()))
    {
        error = "The file cannot be read.";
        return false;
    }
    // read() repeats the size check and adds the empty and signature checks.
    return read (bytes.data(), bytes.size(), out, error);
}
} // namespace bnrl
