/*
 * Checks the built-in bank, prepared at 48 kHz, against how a head should sound. Sources to one
 * side must reach that ear earlier and louder, and the front pair must be balanced. Mirrored
 * directions must swap ears, every filter must start silent and fade out, and the two side rooms
 * must favour their own side and decay. The fixture loads and prepares the bank for each test.
 * left and right pick the interleaved filters, and measure reduces each filter to its energy and
 * arrival tap.
 */
#include "dsp/HrirBank.h"
#include "support/BuiltInBlob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Ear
{
    double energy = 0.0;
    int arrival = 0; // first tap reaching a quarter of the ear's peak
};

// Two passes: the first finds energy and peak, the second the first tap at a quarter of the peak.
// An all-zero filter gives arrival 0, because nothing lies below a zero threshold.
Ear measure (const juce::dsp::FIR::Coefficients<float>& fir)
{
    const auto* h = fir.getRawCoefficients();
    const auto n = (int) fir.getFilterOrder() + 1;
    Ear ear;
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        ear.energy += (double) h[i] * h[i];
        peak = std::max (peak, std::abs (h[i]));
    }
    while (ear.arrival < n && std::abs (h[ear.arrival]) < 0.25f * peak)
        ++ear.arrival;
    return ear;
}

double db (double energyRatio)
{
    return 10.0 * std::log10 (energyRatio);
}

class BuiltInAt48k : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto blob = bnrltest::builtInBlob();
        ASSERT_TRUE (bank.load (blob.data, blob.size));
        bank.prepare (48000.0);
        ASSERT_NE (bank.current, nullptr);
    }

    // Filters are interleaved per direction: 2d is the left ear and 2d + 1 the right.
    Ear left (int d) const { return measure (*bank.current->firs[(size_t) (2 * d)]); }
    Ear right (int d) const { return measure (*bank.current->firs[(size_t) (2 * d + 1)]); }

    bnrl::HrirBank bank;
};

TEST_F (BuiltInAt48k, ASourceOnTheRightReachesTheRightEarFirstAndLouder)
{
    // Uses the first picked index; 270 degrees falls exactly on a measured direction.
    const auto d = bank.pick (270.0f, 0.0f).index[0];
    const auto l = left (d), r = right (d);
    // Interaural delay of a head about 18 cm wide: roughly 0.5 to 0.9 ms.
    EXPECT_GE (l.arrival - r.arrival, 24);
    // 24 to 45 samples at 48 kHz is 0.5 to about 0.94 ms.
    EXPECT_LE (l.arrival - r.arrival, 45);
    // The near ear must have at least 6 dB more energy.
    EXPECT_GT (db (r.energy / l.energy), 6.0);
}

TEST_F (BuiltInAt48k, ASourceOnTheLeftReachesTheLeftEarFirstAndLouder)
{
    const auto d = bank.pick (90.0f, 0.0f).index[0];
    const auto l = left (d), r = right (d);
    EXPECT_GE (r.arrival - l.arrival, 24);
    EXPECT_LE (r.arrival - l.arrival, 45);
    EXPECT_GT (db (l.energy / r.energy), 6.0);
}

TEST_F (BuiltInAt48k, TheFrontPairIsBalancedWithUnitEnergyAndPeaksAtTheLatency)
{
    // Direction 330 is azimuth 0, elevation 0.
    const auto l = left (330), r = right (330);
    EXPECT_NEAR (l.energy, 1.0, 0.02);
    EXPECT_NEAR (r.energy, 1.0, 0.02);
    EXPECT_EQ (l.arrival, r.arrival);
    // The quarter-peak arrival comes before the reported onset, by fewer than 30 taps.
    EXPECT_LT (l.arrival, bank.current->onset);
    EXPECT_GT (l.arrival, bank.current->onset - 30);
}

TEST_F (BuiltInAt48k, MirroredDirectionsSwapTheEars)
{
    for (const auto& ring : bank.rings)
        for (int i = 0; i < ring.count; ++i)
        {
            const auto d = ring.first + i;
            // Member i maps to count - i, so with azimuths evenly spaced from 0, azimuth a maps to
            // 360 - a; member 0 maps to itself.
            const auto mirrored = ring.first + (ring.count - i) % ring.count;
            const auto l = left (d), mirroredRight = right (mirrored);
            ASSERT_NEAR (db (l.energy / mirroredRight.energy), 0.0, 0.5) << d << " vs " << mirrored;
            ASSERT_NEAR (l.arrival, mirroredRight.arrival, 1) << d << " vs " << mirrored;
        }
}

TEST_F (BuiltInAt48k, EveryResponseIsSilentBeforeItsOnsetAndFadesOut)
{
    for (const auto& fir : bank.current->firs)
    {
        const auto* h = fir->getRawCoefficients();
        const auto ear = measure (*fir);
        ASSERT_GT (ear.energy, 1.0e-4);
        // Nothing in the first taps: the leading delay keeps every response causal.
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ (h[i], 0.0f);
        float peak = 0.0f;
        // 224 taps is the filter length at 48 kHz; the last of them must be under 1% of the peak.
        for (int i = 0; i < 224; ++i)
            peak = std::max (peak, std::abs (h[i]));
        EXPECT_LT (std::abs (h[223]), 0.01f * peak);
    }
}

TEST_F (BuiltInAt48k, TheSideRoomsFavourTheirOwnSideAndDecay)
{
    const auto& rooms = bank.current->rooms;
    ASSERT_EQ (rooms.size(), 2u);
    const auto energy = [] (const juce::AudioBuffer<float>& b, int ch, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
        return sum;
    };
    // Room 0 sits at azimuth 90 (left), room 1 at 270 (right).
    EXPECT_GT (energy (rooms[0], 0, 0, 2400), energy (rooms[0], 1, 0, 2400));
    EXPECT_GT (energy (rooms[1], 1, 0, 2400), energy (rooms[1], 0, 0, 2400));
    for (const auto& room : rooms)
        for (int ch = 0; ch < 2; ++ch)
        {
            // The direct sound is left out: nothing before the first reflection can arrive.
            EXPECT_EQ (energy (room, ch, 0, 83), 0.0);
            // At 48 kHz the early window is the first 50 ms and the late window 100 to 150 ms.
            const auto early = energy (room, ch, 0, 2400), late = energy (room, ch, 4800, 7200);
            EXPECT_GT (early, 10.0 * late);
            EXPECT_GT (late, 0.0);
            // The final sample must be under a thousandth of the channel's peak, so the room ends
            // without a step.
            EXPECT_LT (std::abs (room.getSample (ch, 7199)), 1.0e-3f * room.getMagnitude (ch, 0, 7200));
        }
}
} // namespace
