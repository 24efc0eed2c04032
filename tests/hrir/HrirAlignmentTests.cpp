/*
 * Tests the alignment helpers on the built-in bank and on synthetic pulses. The arrival estimate
 * must follow a known delay, and shifting must move whole and fractional samples without loss.
 * Blending with arrivals must average the delays rather than comb-filter, and neighbour pairs with
 * fitted arrivals must keep the horizontal ring smooth. The bank tests load the bank from the
 * plugin resources and copy one ear's taps into a Vec. Every test uses the same default Settings.
 */
#include "dsp/HrirAlignment.h"
#include "dsp/HrirBank.h"
#include "plugin/Resources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Vec = bnrl::HrirAlignment::Vec;
// Default settings, shared by every test so that arrivals from separate calls are measured the
// same way.
const bnrl::HrirAlignment::Settings settings {};

// The load result is not checked here; the tests assert a non-empty direction list instead.
bnrl::HrirBank builtIn()
{
    bnrl::HrirBank bank;
    const auto blob = BNRLResources::get (bnrl::HrirBank::builtInResource);
    bank.load (blob.data, blob.size);
    return bank;
}

// Copies one ear of direction d into a Vec; d is not range-checked.
Vec ear (const bnrl::HrirBank& bank, int d, bool right)
{
    const auto& taps = right ? bank.dirs[(size_t) d].right : bank.dirs[(size_t) d].left;
    return Vec (taps.begin(), taps.end());
}

// Sum of squares, used for the relative errors in dB below.
double energy (const Vec& x)
{
    double e = 0.0;
    for (auto v : x)
        e += v * v;
    return e;
}
} // namespace

TEST (HrirAlignment, TheArrivalOfADelayedResponseMovesByTheDelay)
{
    const auto bank = builtIn();
    ASSERT_FALSE (bank.dirs.empty());
    // Five directions, including the front (330), left (360) and right (420) of the horizontal
    // ring, each tested for both ears and three delays.
    for (int d : { 330, 360, 420, 500, 700 })
        for (bool right : { false, true })
        {
            const auto h = ear (bank, d, right);
            const auto base = bnrl::HrirAlignment::arrival (h, settings);
            for (double delay : { 0.25, 3.4, 10.0 })
            {
                // Sixteen extra taps keep the largest 10-sample shift from cutting off the tail.
                const auto later = bnrl::HrirAlignment::shifted (h, delay, h.size() + 16);
                EXPECT_NEAR (bnrl::HrirAlignment::arrival (later, settings) - base, delay, 0.1)
                    << "direction " << d << (right ? " right" : " left") << ", " << delay;
            }
        }
}

TEST (HrirAlignment, ArrivalsAroundTheHorizontalRingAgreeBetweenNeighboursEvenAtTheFarEar)
{
    // A response's own arrival can jump by whole lobes where the far ear's response is weak and
    // spread out; the arrivals fitted to the neighbours' lags move by under a sample between
    // 3-degree neighbours.
    const auto bank = builtIn();
    ASSERT_FALSE (bank.dirs.empty());
    // Ring 3 is the horizontal ring; in the built-in bank it holds 120 directions 3 degrees apart.
    const auto& ring = bank.rings[3];
    ASSERT_EQ (ring.elevation, 0.0f);
    std::vector<bnrl::HrirAlignment::RingMember> members;
    for (int i = 0; i < ring.count; ++i)
        members.push_back ({ i, (double) bank.dirs[(size_t) (ring.first + i)].azimuth });
    // A single ring closes on itself, so there is one pair per member.
    const auto pairs = bnrl::HrirAlignment::neighbourPairs ({ members });
    ASSERT_EQ (pairs.size(), (size_t) ring.count);

    std::vector<double> itd ((size_t) ring.count);
    for (bool right : { false, true })
    {
        std::vector<Vec> ears;
        for (int i = 0; i < ring.count; ++i)
            ears.push_back (ear (bank, ring.first + i, right));
        std::vector<const Vec*> pointers;
        for (const auto& e : ears)
            pointers.push_back (&e);
        // fitted[i] belongs to ears[i]; the indices follow the member order.
        const auto fitted = bnrl::HrirAlignment::consistentArrivals (pointers, pairs, settings);
        double worstOwn = 0.0, worstFitted = 0.0;
        for (int i = 0; i < ring.count; ++i)
        {
            // Wraps so that the last member is compared with the first.
            const auto j = (size_t) ((i + 1) % ring.count);
            worstOwn = std::max (worstOwn, std::abs (bnrl::HrirAlignment::arrival (ears[j], settings)
                                                     - bnrl::HrirAlignment::arrival (ears[(size_t) i], settings)));
            worstFitted = std::max (worstFitted, std::abs (fitted[j] - fitted[(size_t) i]));
            // Builds up right minus left fitted arrival, in samples, over the two passes.
            itd[(size_t) i] += right ? fitted[(size_t) i] : -fitted[(size_t) i];
        }
        EXPECT_GT (worstOwn, 2.0) << (right ? "right" : "left");
        EXPECT_LT (worstFitted, 1.0) << (right ? "right" : "left");
    }
    // Azimuth 90 is the left: the right ear hears it 0.6 to 0.85 ms later.
    const auto side = (size_t) (ring.count / 4);
    // At 48 kHz the window is 28.8 to 40.8 samples; the member a quarter of the way round is 30
    // steps of 3 degrees, azimuth 90.
    EXPECT_GT (itd[side], 0.6e-3 * 48000.0);
    EXPECT_LT (itd[side], 0.85e-3 * 48000.0);
    // The front direction has no interaural delay, to within half a sample.
    EXPECT_NEAR (itd[0], 0.0, 0.5);
}

TEST (HrirAlignment, ShiftsByWholeAndFractionalSamples)
{
    Vec impulse (64, 0.0);
    impulse[10] = 1.0;
    const auto whole = bnrl::HrirAlignment::shifted (impulse, 5.0, 64);
    // A 5-sample shift moves the impulse from tap 10 to tap 15 and keeps its energy.
    EXPECT_DOUBLE_EQ (whole[15], 1.0);
    EXPECT_DOUBLE_EQ (energy (whole), 1.0);
    // A smooth pulse moved by half a sample and back returns as it was.
    Vec pulse (128, 0.0);
    for (size_t n = 0; n < pulse.size(); ++n)
        pulse[n] = std::exp (-0.5 * std::pow (((double) n - 60.0) / 3.0, 2.0));
    const auto later = bnrl::HrirAlignment::shifted (pulse, 2.5, 128);
    // After 2.5 samples the centre is at 62.5, so tap 62 lies half a sample from it.
    EXPECT_NEAR (later[62], std::exp (-0.5 * std::pow (0.5 / 3.0, 2.0)), 1.0e-4);
    const auto back = bnrl::HrirAlignment::shifted (later, -2.5, 128);
    for (size_t n = 0; n < pulse.size(); ++n)
        EXPECT_NEAR (back[n], pulse[n], 1.0e-4) << n;
}

TEST (HrirAlignment, BlendingAlignedResponsesKeepsTheirSpectrumAndBlendsTheirDelay)
{
    const auto bank = builtIn();
    ASSERT_FALSE (bank.dirs.empty());
    const auto h = ear (bank, 330, false);
    const auto a = bnrl::HrirAlignment::shifted (h, 0.0, 256);
    const auto b = bnrl::HrirAlignment::shifted (h, 7.0, 256);
    const auto arrivalA = bnrl::HrirAlignment::arrival (a, settings), arrivalB = bnrl::HrirAlignment::arrival (b, settings);
    // The arrivals are 7 samples apart and the weights equal, so the aligned blend should be the
    // response delayed by 3.5 samples.
    const auto mixed = bnrl::HrirAlignment::blended ({ &a, &b }, { arrivalA, arrivalB }, { 0.5, 0.5 }, 256);
    const auto expected = bnrl::HrirAlignment::shifted (h, 3.5, 256);
    Vec error (256);
    for (size_t n = 0; n < 256; ++n)
        error[n] = mixed[n] - expected[n];
    // The error must be more than 30 dB below the expected response.
    EXPECT_LT (10.0 * std::log10 (energy (error) / energy (expected)), -30.0);

    // Blended without alignment, the two copies 7 samples apart comb-filter.
    const auto plain = bnrl::HrirAlignment::blended ({ &a, &b }, { 0.0, 0.0 }, { 0.5, 0.5 }, 256);
    for (size_t n = 0; n < 256; ++n)
        error[n] = plain[n] - expected[n];
    // Zero arrivals give a plain average, whose error stays within 10 dB of the response.
    EXPECT_GT (10.0 * std::log10 (energy (error) / energy (expected)), -10.0);
}

TEST (HrirAlignment, NeighboursOfRingsWithEmptyAndSingleRings)
{
    using Member = bnrl::HrirAlignment::RingMember;
    // Members are index and azimuth; the empty second ring has to be skipped.
    const std::vector<std::vector<Member>> rings { { { 0, 0.0 }, { 1, 120.0 }, { 2, 240.0 } }, {}, { { 3, 0.0 } }, { { 4, 10.0 }, { 5, 190.0 } } };
    const auto pairs = bnrl::HrirAlignment::neighbourPairs (rings);
    // Three round the first ring, two round the last, and the single top direction linked both
    // ways to its nearest below (both 10 degrees away, the first wins) and from each above.
    int within = 0, across = 0;
    // Every pair must stay within the six indices given.
    for (const auto& p : pairs)
    {
        EXPECT_GE (std::min (p.a, p.b), 0);
        EXPECT_LE (std::max (p.a, p.b), 5);
        (p.weight == 1.0 ? within : across) += 1;
    }
    // Pairs weighted exactly 1.0 count as within a ring; any other weight counts as across rings.
    EXPECT_EQ (within, 3 + 2);
    EXPECT_EQ (across, 1 + 2);
}
