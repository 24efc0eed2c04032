/*
 * Renders a room response for one seat and source azimuth. images lists the image sources whose
 * paths arrive within earlyEnd of the direct sound, each with a delay, a gain from distance and
 * wall hits, and a direction. render fetches the interpolated head response for each image's
 * direction, delays it and sums it. addTail then adds filtered noise decaying at the reverberation
 * time, starting from the level the reflections reach near earlyEnd, and fadeOutEnd tapers the
 * last samples. The noise comes from the seeded Xorshift32, so equal settings give equal samples.
 */
#include "SmallRoom.h"

#include "Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Image positions along one axis: (mirror, cell) gives the coordinate and the wall hits.
struct AxisImage
{
    double position;
    int reflections;
};

// Mirror 0 gives source + 2·cell·size and mirror 1 gives −source + 2·cell·size, with |cell| +
// |cell − mirror| wall hits. For example, cell 0 with mirror 1 is −source with one hit, cell 1
// with mirror 1 is 2·size − source with one hit, and cell 0 with mirror 0 is the source itself
// with none.
std::vector<AxisImage> axisImages (double source, double size, int range)
{
    std::vector<AxisImage> out;
    for (int cell = -range; cell <= range; ++cell)
        for (int mirror = 0; mirror <= 1; ++mirror)
            out.push_back ({ (1 - 2 * mirror) * source + 2.0 * cell * size,
                             std::abs (cell) + std::abs (cell - mirror) });
    return out;
}
} // namespace

std::vector<SmallRoom::Image> SmallRoom::images (const Settings& s, double sourceAzimuth)
{
    // Azimuth is measured counter-clockwise from x in the horizontal plane at ear height.
    const auto az = sourceAzimuth * pi / 180.0;
    const double sx = s.listenerX + s.sourceDistance * std::cos (az);
    const double sy = s.listenerY + s.sourceDistance * std::sin (az);
    const double sz = s.listenerZ;

    // Sabine: the mean absorption that gives the reverberation time, as a pressure reflection factor.
    const auto volume = s.length * s.width * s.height;
    const auto surface = 2.0 * (s.length * s.width + s.length * s.height + s.width * s.height);
    // With the default 6 × 4.5 × 3 m room, V = 81 and S = 117; at T = 0.4 the absorption is about
    // 0.279 and the reflection factor about 0.849. The 0.99 cap keeps the reflection factor above
    // zero.
    const auto absorption = std::min (0.99, 0.161 * volume / (surface * s.reverbTime));
    const auto reflection = std::sqrt (1.0 - absorption);

    // maxPath is the longest path that still arrives within earlyEnd. The defaults give 10.075 m,
    // and over twice the 3 m height that gives a range of 2 + 1 = 3 cells, or 14 images per axis.
    const auto maxPath = s.sourceDistance + s.earlyEnd * s.speedOfSound;
    const auto range = (int) std::ceil (maxPath / (2.0 * std::min ({ s.length, s.width, s.height }))) + 1;
    std::vector<Image> out;
    for (const auto& x : axisImages (sx, s.length, range))
        for (const auto& y : axisImages (sy, s.width, range))
            for (const auto& z : axisImages (sz, s.height, range))
            {
                const auto hits = x.reflections + y.reflections + z.reflections;
                // The image with no wall hits is the source itself, that is, the direct sound,
                // which is left out.
                if (hits == 0)
                    continue;
                const auto dx = x.position - s.listenerX, dy = y.position - s.listenerY, dz = z.position - s.listenerZ;
                const auto distance = std::sqrt (dx * dx + dy * dy + dz * dz);
                // Delay and gain are both relative to the direct path, with gain falling as
                // 1/distance and by the reflection factor per hit.
                const auto delay = (distance - s.sourceDistance) / s.speedOfSound;
                if (delay > s.earlyEnd)
                    continue;
                Image image;
                image.delay = delay;
                image.gain = s.sourceDistance / distance * std::pow (reflection, hits);
                // This is the image's direction as seen from the listener, matching the azimuth
                // convention used for the source.
                image.azimuth = std::atan2 (dy, dx) * 180.0 / pi;
                image.elevation = std::asin (dz / distance) * 180.0 / pi;
                out.push_back (image);
            }
    // A fixed order keeps the floating-point sums identical from run to run.
    std::sort (out.begin(), out.end(), [] (const Image& a, const Image& b)
               { return a.delay != b.delay ? a.delay < b.delay : a.azimuth != b.azimuth ? a.azimuth < b.azimuth
                                                                                       : a.elevation < b.elevation; });
    return out;
}

// Averages the energy per sample of both ears over [earlyEnd − 2·tailFade, earlyEnd] after the
// direct arrival, so both indices must lie inside the response. startLevel is chosen so that the
// decaying envelope equals that average at middle, the centre of the window:
// startLevel·exp(−decay·middle) = sqrt(early).
void SmallRoom::addTail (bnrl::MeasuredSet::Pair& room, double rate, double directArrival, const Settings& s)
{
    // Level of the reflections over the last part of the early window, as energy per sample.
    const auto from = (size_t) std::lround (directArrival + (s.earlyEnd - 2.0 * s.tailFade) * rate);
    const auto to = (size_t) std::lround (directArrival + s.earlyEnd * rate);
    double early = 0.0;
    for (auto n = from; n < to; ++n)
        early += 0.5 * (room.left[n] * room.left[n] + room.right[n] * room.right[n]);
    early /= (double) (to - from);
    const auto middle = s.earlyEnd - s.tailFade;
    const auto decayPerSecond = 3.0 * std::log (10.0) / s.reverbTime; // amplitude: -60 dB over reverbTime
    const auto startLevel = std::sqrt (early) * std::exp (decayPerSecond * middle);

    Xorshift32 random (s.seed);
    // At 7000 Hz and 48 kHz the pole is about 0.400, and unitPower is about 1.528.
    const auto pole = std::exp (-2.0 * pi * s.tailCutoff / rate);
    const auto unitPower = std::sqrt ((1.0 + pole) / (1.0 - pole)); // one-pole low-pass keeps 1/this of the power
    double stateL = 0.0, stateR = 0.0;
    const auto fadeStart = directArrival + (s.earlyEnd - s.tailFade) * rate;
    for (size_t n = 0; n < room.left.size(); ++n)
    {
        // Noise is drawn and filtered for every sample, even before the fade-in, so the filter is
        // settled by then and the sequence depends only on the seed.
        stateL = (1.0 - pole) * random.gaussian() + pole * stateL;
        stateR = (1.0 - pole) * random.gaussian() + pole * stateR;
        const auto t = ((double) n - directArrival) / rate;
        if ((double) n < fadeStart)
            continue;
        // rise runs from 0 to 1 over tailFade, and the raised cosine brings the tail to full level
        // exactly at earlyEnd.
        const auto rise = std::min (1.0, ((double) n - fadeStart) / (s.tailFade * rate));
        const auto envelope = startLevel * std::exp (-decayPerSecond * t) * (0.5 - 0.5 * std::cos (pi * rise));
        room.left[n] += envelope * stateL * unitPower;
        room.right[n] += envelope * stateR * unitPower;
    }
}

// i = 0 is the last sample, with gain 0; the gain rises toward 1 over endFade seconds, which is
// 480 samples at 48 kHz for the default.
void SmallRoom::fadeOutEnd (bnrl::MeasuredSet::Pair& room, double rate, const Settings& s)
{
    const auto fade = (size_t) std::lround (s.endFade * rate);
    const auto size = room.left.size();
    for (size_t i = 0; i < fade && i < size; ++i)
    {
        const auto g = 0.5 - 0.5 * std::cos (pi * (double) i / (double) fade);
        room.left[size - 1 - i] *= g;
        room.right[size - 1 - i] *= g;
    }
}

// Each image's response is delayed by leadDelay plus its reflection delay in samples and scaled by
// its gain, then summed in the images' sorted order. directArrival is used only to place the tail.
bnrl::MeasuredSet::Pair SmallRoom::render (const bnrl::MeasuredSet& set, double sourceAzimuth, double directArrival,
                                     int leadDelay, const Settings& s)
{
    const auto rate = set.sampleRate();
    const auto length = (size_t) s.samples;
    bnrl::MeasuredSet::Pair room { bnrl::Signal::Vec (length, 0.0), bnrl::Signal::Vec (length, 0.0) };
    for (const auto& image : images (s, sourceAzimuth))
    {
        const auto hrir = set.interpolated (image.azimuth, image.elevation);
        const auto shift = leadDelay + image.delay * rate;
        const auto left = bnrl::Signal::delayed (hrir.left, shift, length);
        const auto right = bnrl::Signal::delayed (hrir.right, shift, length);
        for (size_t n = 0; n < length; ++n)
        {
            room.left[n] += image.gain * left[n];
            room.right[n] += image.gain * right[n];
        }
    }
    addTail (room, rate, directArrival, s);
    fadeOutEnd (room, rate, s);
    return room;
}
