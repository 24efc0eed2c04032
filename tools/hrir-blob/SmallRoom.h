#pragma once

#include "dsp/MeasuredSet.h"

#include <cstdint>

// A small rectangular room heard from one seat: early reflections from image sources, each
// rendered through the head-related response of its own direction, followed by a decaying
// noise tail whose level continues the reflections'. The direct sound is left out.
class SmallRoom
{
public:
    struct Settings
    {
        double length = 6.0, width = 4.5, height = 3.0; // x forward, y left, z up (metres)
        double listenerX = 2.4, listenerY = 2.0, listenerZ = 1.2;
        double sourceDistance = 1.5;
        double reverbTime = 0.4;   // seconds to decay by 60 dB
        double earlyEnd = 0.025;   // reflections up to this long after the direct sound
        double tailFade = 0.007;   // the noise tail fades in over this, ending at earlyEnd
        double endFade = 0.010;    // fade-out at the end of the response
        double tailCutoff = 7000.0; // the tail is gently darker than white noise
        double speedOfSound = 343.0;
        int samples = 7200;
        uint32_t seed = 0x5EED1234u;
    };

    // Stereo response for a source at the given azimuth (counter-clockwise, on the ear plane).
    // `directArrival` is the sample at which the direct sound's main peak would land; reflections
    // are placed relative to it. `leadDelay` is the delay every head response receives.
    static bnrl::MeasuredSet::Pair render (const bnrl::MeasuredSet& set, double sourceAzimuth, double directArrival,
                                     int leadDelay, const Settings& settings);

private:
    struct Image
    {
        double delay = 0.0; // seconds after the direct sound
        double gain = 0.0;  // relative to the direct sound
        double azimuth = 0.0, elevation = 0.0;
    };

    static std::vector<Image> images (const Settings& settings, double sourceAzimuth);
    static void addTail (bnrl::MeasuredSet::Pair& room, double rate, double directArrival, const Settings& settings);
    static void fadeOutEnd (bnrl::MeasuredSet::Pair& room, double rate, const Settings& settings);
};
