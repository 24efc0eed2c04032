#pragma once

#include "dsp/RoomConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace bnrl
{
class HrirBank;

// The small room: the mono source is sent to each stereo room response with a gain that
// follows the source's side, and the convolved sends are summed. Convolution stops once the
// room amount has been 0 for longer than the tail, and restarts from cleared state.
class Room
{
public:
    static constexpr int maxRooms = 4;

    // One send per room (at most maxRooms).
    explicit Room (int roomCount);

    // Loads every response at the rate and prepares the convolvers (audio stopped).
    void prepare (const HrirBank& bank, double sampleRate, int maxBlock);
    void reset() noexcept;

    int count() const noexcept { return rooms; }
    int64_t tailSamples() const noexcept { return roomTail; }
    bool isActive() const noexcept { return roomActive; }

    // Send gains: targets from placement, stepped at each hop end, set at once on a jump.
    void setTarget (int k, float value) noexcept { target[(size_t) k] = value; }
    void jumpToTargets() noexcept { gain = target; }
    void endHop() noexcept { gain = target; }
    float currentGain (int k) const noexcept { return gain[(size_t) k]; }
    float targetGain (int k) const noexcept { return target[(size_t) k]; }

    // Writes sample i of every send: the mono sample at the ramped gain (ramp position t).
    void writeSends (int i, float t, float mono) noexcept
    {
        for (size_t k = 0; k < (size_t) rooms; ++k)
            sends.getWritePointer ((int) k)[i] = (gain[k] + (target[k] - gain[k]) * t) * mono;
    }

    // Convolves the n samples of sends into the sum, or lets the tail ring out, or stays silent.
    void process (int n, bool amountAboveZero) noexcept;
    const float* sum (int channel) const noexcept { return roomSum.getReadPointer (channel); }

private:
    void convolve (int n) noexcept;

    int rooms = 0;
    RoomConvolver convolver;
    std::array<float, maxRooms> gain {}, target {};
    juce::AudioBuffer<float> sends, roomSum;
    bool roomActive = false;
    int64_t roomIdle = 0;
    int64_t roomTail = 0;
};
} // namespace bnrl
