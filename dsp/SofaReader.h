#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace bnrl
{
// Reads head-related impulse responses from a SOFA (AES69) file of the SimpleFreeFieldHRIR
// convention into one plain form, whatever the file's own conventions: receiver order taken from
// the receivers' positions, spherical or cartesian source positions, the distance nearest 1.5 m,
// interaural delays stored in Data.Delay folded into the responses.
// Refuses what it cannot use with one sentence; never trusts sizes or values in the file.
class SofaReader
{
public:
    static constexpr size_t largestFile = 200u * 1024u * 1024u;
    static constexpr double lowestRate = 8000.0;
    static constexpr double highestRate = 384000.0;

    struct Response
    {
        double azimuth = 0.0;   // degrees in [0, 360), counter-clockwise: 90 is the left
        double elevation = 0.0; // degrees in [-90, 90], positive up
        std::vector<double> left, right; // at Measurements::rate, both the same length
    };

    struct Measurements
    {
        double rate = 0.0;
        std::string name; // the file's title, else its database and listener names; may be empty
        std::vector<Response> responses;
    };

    // Whether directions (azimuth, elevation in degrees) surround the head at ear level: some lie
    // within 10 degrees of it, with no gap wider than 90 degrees between them round the circle.
    static bool coversHorizontalPlane (const std::vector<std::pair<double, double>>& directions);

    // Parses a whole file held in memory. On failure returns false with `error` set to one
    // sentence a user can act on, and leaves `out` empty.
    static bool read (const void* data, size_t size, Measurements& out, std::string& error);

    // Reads a file from disk and parses it as read() does; a file over largestFile is refused
    // before any of it is read.
    static bool readFile (const std::string& path, Measurements& out, std::string& error);
};
} // namespace bnrl
