#pragma once

#include "dsp/FirPair.h"

#include <array>
#include <cstddef>

namespace bnrl
{
struct SpeakerSlot
{
    int dir = -1;       // direction index, at most one slot per direction
    float gain = 0.0f;   // weight at the start of the current hop
    float target = 0.0f; // weight reached on the last sample of the hop
    int silent = 0;      // samples of silence fed since gain and target both became 0
    int fir = -1;        // filter pair in the pool
};

// The virtual speakers: up to 24 measured directions, each playing the mono source through
// its own pair of ear filters at a weight that ramps over one hop. A speaker that has faded out
// keeps running on silence until its filters have rung out, then is released with its history
// cleared, so a direction without a slot always starts from silence.
class Speakers
{
public:
    static constexpr int maxSlots = 24;
    static constexpr int hopLength = 32;

    // Coefficients of every direction: 2d left ear, 2d + 1 right ear (borrowed, must outlive use).
    struct Filters
    {
        const float* const* taps = nullptr;
        const int* lengths = nullptr;
        int directions = 0;
    };

    Speakers();

    // Sizes every filter for up to maxTaps taps; releases all slots (not for the audio thread).
    void prepare (int maxTaps);
    void setFilters (Filters filters) noexcept { bank = filters; }
    // Releases every slot and clears its filters.
    void reset() noexcept;

    // Placement: all targets to 0, then one target per picked direction.
    void clearTargets() noexcept;
    // Sets the direction's target, adding a silent slot for it if needed; false when the table is full.
    bool setTarget (int dir, float weight) noexcept;
    // A change of head: every slot fades out over the next hop on the filters it holds, and no
    // direction takes it up again, so the new filters fade in on slots of their own.
    void retireAll() noexcept;
    // A jump: every slot starts the hop at its target.
    void jumpToTargets() noexcept;

    // Renders n samples of s starting at hop position hopPos, adding into outL and outR.
    void render (const float* s, int n, int hopPos, float* outL, float* outR) noexcept;
    // Steps weights to targets, and releases speakers silent for as long as their filters.
    void endHop (int maxTaps) noexcept;

    int count() const noexcept { return slotCount; }
    const SpeakerSlot& slot (int i) const noexcept { return slots[(std::size_t) i]; }

private:
    std::array<SpeakerSlot, maxSlots> slots;
    std::array<FirPair, maxSlots> pool;
    std::array<int, maxSlots> freeFirs {};
    int freeCount = 0;
    int slotCount = 0;
    Filters bank;
    alignas (32) float speakerIn[hopLength] {};
};
} // namespace bnrl
