/*
 * Keeps a table of live speaker slots, each tied to one direction and to one FirPair from a fixed
 * pool handed out through a stack of free indices. Placement goes through clearTargets and
 * setTarget, or retireAll or jumpToTargets. render then mixes the hop's samples through every slot
 * at a weight ramped from gain to target, and endHop moves gain to target and frees slots that
 * have fed silence for maxTaps samples. The first slotCount entries of slots are live, and those
 * past it are kept at their defaults.
 */
#include "dsp/Speakers.h"

#include <algorithm>

namespace bnrl
{
Speakers::Speakers()
{
    // Filled in descending order, so the first slot taken gets filter 0, then 1, and so on.
    for (int i = 0; i < maxSlots; ++i)
        freeFirs[(size_t) i] = maxSlots - 1 - i;
    freeCount = maxSlots;
}

void Speakers::prepare (int maxTaps)
{
    for (auto& f : pool)
        f.prepare (maxTaps);
    slotCount = 0;
    slots.fill ({});
    for (int i = 0; i < maxSlots; ++i)
        freeFirs[(size_t) i] = maxSlots - 1 - i;
    freeCount = maxSlots;
}

void Speakers::reset() noexcept
{
    for (int i = 0; i < slotCount; ++i)
    {
        auto& s = slots[(size_t) i];
        pool[(size_t) s.fir].clear();
        // Each released filter goes back on the free stack, keeping freeCount plus slotCount at
        // maxSlots.
        freeFirs[(size_t) freeCount++] = s.fir;
        s = {};
    }
    slotCount = 0;
}

void Speakers::clearTargets() noexcept
{
    for (int i = 0; i < slotCount; ++i)
        slots[(size_t) i].target = 0.0f;
}

bool Speakers::setTarget (int dir, float weight) noexcept
{
    for (int i = 0; i < slotCount; ++i)
    {
        if (slots[(size_t) i].dir == dir)
        {
            slots[(size_t) i].target = weight;
            return true;
        }
    }
    // Checked only after the search, so an existing slot can still be retargeted while the table
    // is full. An out-of-range dir is refused without touching the pool.
    if (slotCount >= maxSlots || freeCount <= 0 || dir < 0 || dir >= bank.directions)
        return false;

    const int fir = freeFirs[(size_t) --freeCount];
    pool[(size_t) fir].assign (bank.taps[2 * dir], bank.taps[2 * dir + 1], bank.lengths[dir]);
    // A new slot starts at gain 0 and ramps to its weight over the hop, so a direction always
    // fades in.
    slots[(size_t) slotCount++] = { dir, 0.0f, weight, 0, fir };
    return true;
}

void Speakers::retireAll() noexcept
{
    for (int i = 0; i < slotCount; ++i)
    {
        // dir -1 matches no direction, so a later setTarget opens a new slot rather than reviving
        // this one.
        slots[(size_t) i].dir = -1;
        slots[(size_t) i].target = 0.0f;
    }
}

void Speakers::jumpToTargets() noexcept
{
    for (int i = 0; i < slotCount; ++i)
        slots[(size_t) i].gain = slots[(size_t) i].target;
}

namespace
{
// out[j] = in[j] times a weight going from `from` to from + change over a hop, reached on
// sample at + j + 1 of it. A whole hop has a known length, so the compiler scales it a vector
// at a time.
void ramped (float* __restrict out, const float* __restrict in, int n, int at, float from, float change) noexcept
{
    constexpr float perSample = 1.0f / (float) Speakers::hopLength;
    // render clamps n to what is left of the hop, so n equals hopLength only when the hop starts
    // at 0, and this path can drop `at`. Sample j gets from + change·(j + 1)/32, so the last
    // sample reaches from + change exactly.
    if (n == Speakers::hopLength)
    {
        for (int j = 0; j < Speakers::hopLength; ++j)
            out[j] = (from + change * (float) (j + 1) * perSample) * in[j];
        return;
    }
    for (int j = 0; j < n; ++j)
        out[j] = (from + change * (float) (at + j + 1) * perSample) * in[j];
}
} // namespace

void Speakers::render (const float* s, int n, int hopPos, float* outL, float* outR) noexcept
{
    // Samples past the end of the current hop are not rendered by this call.
    n = std::min (n, hopLength - hopPos);
    for (int i = 0; i < slotCount; ++i)
    {
        const auto& slot = slots[(size_t) i];
        ramped (speakerIn, s, n, hopPos, slot.gain, slot.target - slot.gain);
        pool[(size_t) slot.fir].process (speakerIn, n, outL, outR);
    }
}

void Speakers::endHop (int maxTaps) noexcept
{
    int kept = 0;
    for (int i = 0; i < slotCount; ++i)
    {
        auto slot = slots[(size_t) i];
        // Silence grows by one hop only while both weights are 0, and any nonzero weight resets
        // it. With maxTaps = 256 a faded slot is released at the end of its eighth silent hop.
        const int silence = (slot.gain == 0.0f && slot.target == 0.0f) ? slot.silent + hopLength : 0;
        if (silence < maxTaps)
        {
            slot.gain = slot.target;
            slot.silent = silence;
            // Kept slots are compacted toward the front in their existing order.
            slots[(size_t) kept++] = slot;
        }
        else
        {
            pool[(size_t) slot.fir].clear();
            freeFirs[(size_t) freeCount++] = slot.fir;
        }
    }
    for (int i = kept; i < slotCount; ++i)
        slots[(size_t) i] = {};
    slotCount = kept;
}
} // namespace bnrl
