#pragma once

#include "dsp/Signal.h"

namespace bnrl
{
// Minimum-phase filter that flattens the solid-angle-weighted average power response of a set
// of measurements (removing what every direction shares: the loudspeaker, the microphones and the
// average head and ear), limited to a band and a range of boost and cut.
class DiffuseFieldEq
{
public:
    struct Settings
    {
        double rate = 48000.0;
        double lowEdge = 150.0;
        double highEdge = 16000.0;
        double rangeDb = 12.0;
        int fftSize = 4096;
        int taps = 256;
    };

    // responses[i] carries weight weights[i] (e.g. the solid angle it stands for).
    static Signal::Vec design (const std::vector<const Signal::Vec*>& responses,
                               const std::vector<double>& weights, const Settings& settings);

private:
    static std::vector<double> averagePower (const std::vector<const Signal::Vec*>& responses,
                                             const std::vector<double>& weights, int fftSize);
    static std::vector<double> thirdOctaveSmoothed (const std::vector<double>& power);
    static std::vector<double> inverseDb (const std::vector<double>& power, const Settings& settings);
    static Signal::Vec minimumPhase (const std::vector<double>& gainDb, const Settings& settings);
};
} // namespace bnrl
