#pragma once

#include "kit/Finish.h"
#include "kit/KnobSize.h"

namespace pyrelkit
{
// The proportions of one knob, in logical pixels, derived from its diameter and size.
struct KnobGeometry
{
    float diameter = 0;
    float arcRadius = 0;
    float trackWidth = 0;
    float arcWidth = 0;
    float glowWidth = 0;
    float faceRadius = 0;
    float pointerFrom = 0;
    float pointerTo = 0;
    float pointerWidth = 0;
    float shadowSpread = 0;

    static KnobGeometry make (Finish finish, float diameter, KnobSize size);
};
} // namespace pyrelkit
