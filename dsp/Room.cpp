/*
 * Builds and runs the room sends. prepare takes bank.roomImpulse for each index below both rooms
 * and the current set's room count, none without a current set, then prepares the convolver and
 * sizes the buffers. process convolves while the amount is above zero and for roomTail samples
 * after it drops, then resets the convolver and outputs silence.
 */
#include "dsp/Room.h"

#include "dsp/HrirBank.h"

namespace bnrl
{
// Counts outside 0 to maxRooms are clamped.
Room::Room (int roomCount) : rooms (juce::jlimit (0, maxRooms, roomCount)) {}

void Room::prepare (const HrirBank& bank, double, int maxBlock)
{
    const auto* set = bank.current.get();
    std::vector<juce::AudioBuffer<float>> responses;
    if (set != nullptr)
        for (int k = 0; k < std::min (rooms, (int) set->rooms.size()); ++k)
            responses.push_back (bank.roomImpulse (k));
    convolver.prepare (responses, maxBlock);

    const int length = responses.empty() ? 0 : responses.front().getNumSamples();
    // maxBlock 512 with a 4800-sample response gives 2·512 + 4800 + 64 = 5888 samples.
    roomTail = 2 * (int64_t) maxBlock + length + 64;

    // Keeps at least one send channel even with no rooms.
    sends.setSize (juce::jmax (1, rooms), maxBlock);
    roomSum.setSize (2, maxBlock);
    reset();
}

void Room::reset() noexcept
{
    convolver.reset();
    roomActive = false;
    roomIdle = 0;
    gain.fill (0.0f);
    target.fill (0.0f);
    sends.clear();
    roomSum.clear();
}

void Room::process (int n, bool amountAboveZero) noexcept
{
    if (amountAboveZero)
    {
        roomActive = true;
        roomIdle = 0;
        convolve (n);
        return;
    }
    if (roomActive)
    {
        roomIdle += n;
        if (roomIdle <= roomTail)
        {
            convolve (n); // the tail rings out
            return;
        }
        convolver.reset();
        roomActive = false;
    }
    roomSum.clear (0, n);
}

void Room::convolve (int n) noexcept
{
    convolver.process (sends.getArrayOfReadPointers(), n, roomSum.getWritePointer (0), roomSum.getWritePointer (1));
}
} // namespace bnrl
