/*
 * Derives a knob's radii and stroke widths from its diameter, scaled against a 160 px reference
 * and weighted by size, with floors that keep strokes visible on tiny knobs.
 */
#include "kit/KnobGeometry.h"

#include <algorithm>

namespace pyrelkit
{
namespace
{
// Smaller knobs get relatively heavier strokes so they still read.
float weightFor (KnobSize size)
{
    switch (size)
    {
        case KnobSize::medium: return 1.18f;
        case KnobSize::small: return 1.55f;
        case KnobSize::large:
        default: return 1.0f;
    }
}
} // namespace

KnobGeometry KnobGeometry::make (Finish, float diameter, KnobSize size)
{
    const auto k = diameter / 160.0f;
    const auto r = diameter / 2.0f;
    const auto w = weightFor (size);
    const bool small = size == KnobSize::small;

    KnobGeometry g;
    g.diameter = diameter;
    // For example, a large knob with d = 160 gives band 4, glow 8, arc radius 75 and face radius
    // 65. A small knob with d = 40 gives band 2 after the floor, no glow, arc radius 18.5 and face
    // radius 14.4.
    const auto band = std::max (4.0f * k * w, 2.0f);
    g.trackWidth = band;
    g.arcWidth = band;
    g.glowWidth = small ? 0.0f : 2.0f * band;
    g.arcRadius = r - band / 2.0f - (small ? 0.5f : 3.0f * k);
    g.faceRadius = g.arcRadius - band / 2.0f - std::max (8.0f * k * w, 2.0f);
    g.pointerFrom = 0.72f;
    g.pointerTo = 0.91f;
    g.pointerWidth = std::max (3.0f * k * w, 1.5f);
    g.shadowSpread = std::max (16.0f * k, 3.0f);
    return g;
}
} // namespace pyrelkit
