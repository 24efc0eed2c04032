#pragma once

#include <string>

// Leaves measurements out and predicts them from the rest, per ear in 1/3-octave bands, for each
// way of aligning neighbours: every other direction of each ring (azimuth), and every other ring
// (elevation). Prints one line per alignment and test.
class HeldOutCheck
{
public:
    static bool run (const std::string& sofaPath, std::string& error);
};
