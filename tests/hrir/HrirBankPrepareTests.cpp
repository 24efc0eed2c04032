/*
 * Tests HrirBank::prepare, which builds a RateSet for one sample rate. The set holds two FIR
 * filters per direction, two-channel room buffers, the filter length, the onset, and aligned
 * filters with their delays. The tests check lengths and latency per rate, exact data at 48 kHz,
 * resampling against JUCE's windowed-sinc interpolator, and that unusable rates are ignored. They
 * also check the cache: sets are shared between banks holding the same data and kept for the four
 * most recently used rates. A set outlives the cache while any bank's current still points at it.
 */
#include "dsp/HrirBank.h"
#include "hrir/TestBlob.h"
#include "support/BuiltInBlob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
bnrl::HrirBank builtInBank()
{
    bnrl::HrirBank bank;
    const auto blob = bnrltest::builtInBlob();
    // EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE (bank.load (blob.data, blob.size));
    return bank;
}

std::vector<float> taps (const juce::dsp::FIR::Coefficients<float>& fir)
{
    const auto* raw = fir.getRawCoefficients();
    // A filter of order n has n + 1 taps.
    return { raw, raw + fir.getFilterOrder() + 1 };
}

// Magnitude of a filter's response at one frequency.
double magnitudeAt (const std::vector<float>& h, double hz, double rate)
{
    // One DFT bin: the sum of h[n] times e^(-i 2 pi hz n / rate).
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * (double) n / rate);
    return std::abs (sum);
}

struct RateCase
{
    double rate;
    int maxTaps, onset, roomLength;
};

class PreparedRate : public testing::TestWithParam<RateCase>
{
};

TEST_P (PreparedRate, HasTheLengthsAndLatencyOfThatRate)
{
    const auto c = GetParam();
    auto bank = builtInBank();
    bank.prepare (c.rate);
    ASSERT_NE (bank.current, nullptr);
    const auto& set = *bank.current;
    EXPECT_EQ (set.rate, c.rate);
    EXPECT_EQ (set.maxTaps, c.maxTaps);
    EXPECT_EQ (set.onset, c.onset);
    ASSERT_EQ (set.firs.size(), 2 * bank.dirs.size());
    for (const auto& fir : set.firs)
        ASSERT_EQ ((int) fir->getFilterOrder() + 1, c.maxTaps);
    ASSERT_EQ (set.rooms.size(), 2u);
    for (const auto& room : set.rooms)
    {
        EXPECT_EQ (room.getNumChannels(), 2);
        EXPECT_EQ (room.getNumSamples(), c.roomLength);
    }
}

// Lengths scale by rate / 48000 and are rounded. 224 taps give 205.8, so 206, at 44.1 kHz and 448
// at 96 kHz. Onset 83 gives 76 and 166. The 7200-sample room gives 6615 and 14400.
INSTANTIATE_TEST_SUITE_P (HrirBankPrepare, PreparedRate,
                          testing::Values (RateCase { 44100.0, 206, 76, 6615 }, RateCase { 48000.0, 224, 83, 7200 },
                                           RateCase { 96000.0, 448, 166, 14400 }));

TEST (HrirBankPrepare, At48kHzTheFiltersAreTheDataTimesTheGain)
{
    auto bank = builtInBank();
    // Half a millionth of a hertz off 48000 must still give filters exactly equal to the stored
    // data times the gain.
    bank.prepare (48000.0 + 5.0e-7);
    ASSERT_NE (bank.current, nullptr);
    const auto& set = *bank.current;
    for (size_t d = 0; d < bank.dirs.size(); ++d)
    {
        const auto& dir = bank.dirs[d];
        const auto left = taps (*set.firs[2 * d]);
        const auto right = taps (*set.firs[2 * d + 1]);
        for (size_t j = 0; j < dir.left.size(); ++j)
        {
            ASSERT_EQ (left[j], dir.left[j] * dir.gain) << d << " " << j;
            ASSERT_EQ (right[j], dir.right[j] * dir.gain) << d << " " << j;
        }
    }
    for (size_t r = 0; r < bank.rooms.size(); ++r)
        for (int i = 0; i < 7200; ++i)
        {
            // Channel 0 of each room is the left data and channel 1 the right, each times the room
            // gain.
            ASSERT_EQ (set.rooms[r].getSample (0, i), bank.rooms[r].left[(size_t) i] * bank.rooms[r].gain);
            ASSERT_EQ (set.rooms[r].getSample (1, i), bank.rooms[r].right[(size_t) i] * bank.rooms[r].gain);
        }
}

TEST (HrirBankPrepare, ResamplingKeepsTheFilterGainAndTheLatencyAcrossRates)
{
    auto bank = builtInBank();
    bank.prepare (48000.0);
    const auto reference = bank.current;
    for (auto rate : { 44100.0, 96000.0 })
    {
        bank.prepare (rate);
        // The left ear at the front, the left ear at azimuth 90, the right ear at azimuth 270, and
        // the left ear of the top direction.
        for (auto index : { 2 * 330, 2 * 360, 2 * 420 + 1, 2 * 870 })
        {
            const auto resampled = taps (*bank.current->firs[(size_t) index]);
            const auto original = taps (*reference->firs[(size_t) index]);
            for (auto hz : { 200.0, 1000.0, 4000.0, 12000.0 })
            {
                // Magnitude ratio in dB, with each filter evaluated at its own rate.
                const auto db = 20.0 * std::log10 (magnitudeAt (resampled, hz, rate) / magnitudeAt (original, hz, 48000.0));
                EXPECT_NEAR (db, 0.0, 0.3) << rate << " Hz, filter " << index << ", " << hz << " Hz";
            }
        }
        // The front pair's main peak moves to the reported latency.
        const auto front = taps (*bank.current->firs[2 * 330]);
        // The tap with the largest magnitude.
        const auto peak = std::max_element (front.begin(), front.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_NEAR ((double) (peak - front.begin()), (double) bank.current->onset, 1.0) << rate;
    }
}

// Reference: one fresh JUCE 200-point windowed-sinc pass over the zero-padded response, its
// delay dropped, scaled by the speed ratio.
std::vector<float> interpolatorReference (const std::vector<float>& in, double rate)
{
    // Input samples per output sample: 48000 / 44100 is about 1.088.
    const auto speed = 48000.0 / rate;
    std::vector<float> padded (in);
    // The zero padding lets the interpolator run past the response's end without reading outside
    // it.
    padded.resize (in.size() + 1024, 0.0f);
    // Output length, at least 1: 224 / 1.088 is about 205.8, so 206 at 44.1 kHz, matching maxTaps.
    const auto length = (int) std::nearbyint (std::max ((double) in.size() / speed, 1.0));
    // The interpolator's 100-sample delay converted to output samples: 100 / 1.088 is about 91.9,
    // so 92.
    const auto delay = (int) std::nearbyint (100.0 / speed);
    std::vector<float> out ((size_t) (delay + length));
    juce::Interpolators::WindowedSinc interpolator;
    interpolator.process (speed, padded.data(), out.data(), (int) out.size());
    out.erase (out.begin(), out.begin() + delay);
    for (auto& v : out)
        v *= (float) speed;
    return out;
}

TEST (HrirBankPrepare, FiltersMatchTheWindowedSincInterpolator)
{
    auto bank = builtInBank();
    for (auto rate : { 44100.0, 88200.0, 22050.0 })
    {
        bank.prepare (rate);
        for (auto d : { 0, 330, 420, 870 })
        {
            const auto& dir = bank.dirs[(size_t) d];
            const auto expected = interpolatorReference (dir.right, rate);
            const auto actual = taps (*bank.current->firs[(size_t) (2 * d + 1)]);
            // The lengths must match exactly before any tap values are compared.
            ASSERT_EQ (actual.size(), expected.size()) << rate;
            float peak = 0.0f;
            for (auto v : expected)
                peak = std::max (peak, std::abs (v * dir.gain));
            for (size_t j = 0; j < actual.size(); ++j)
                ASSERT_NEAR (actual[j], expected[j] * dir.gain, 1.0e-5f * peak) << rate << " Hz, direction " << d << ", tap " << j;
        }
        // The room at index 1, copied out of the prepared set.
        const auto room = bank.roomImpulse (1);
        const auto expected = interpolatorReference (bank.rooms[1].left, rate);
        ASSERT_EQ (room.getNumSamples(), (int) expected.size());
        for (int i = 0; i < room.getNumSamples(); ++i)
            ASSERT_EQ (room.getSample (0, i), expected[(size_t) i] * bank.rooms[1].gain) << i;
    }
}

TEST (HrirBankPrepare, RoomImpulseIsACopyOfThePreparedRoom)
{
    auto bank = builtInBank();
    bank.prepare (44100.0);
    for (int k = 0; k < 2; ++k)
    {
        auto copy = bank.roomImpulse (k);
        const auto& prepared = bank.current->rooms[(size_t) k];
        ASSERT_EQ (copy.getNumSamples(), prepared.getNumSamples());
        ASSERT_EQ (copy.getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Different storage: the copy owns its own samples.
            EXPECT_NE (copy.getReadPointer (ch), prepared.getReadPointer (ch));
            for (int i = 0; i < copy.getNumSamples(); ++i)
                ASSERT_EQ (copy.getSample (ch, i), prepared.getSample (ch, i));
        }
        copy.clear();
        // Clearing the copy leaves the prepared room intact.
        EXPECT_GT (prepared.getMagnitude (0, prepared.getNumSamples()), 0.0f);
    }
}

TEST (HrirBankPrepare, IgnoresUnusableRatesAndEmptyBanks)
{
    bnrl::HrirBank empty;
    empty.prepare (48000.0);
    EXPECT_EQ (empty.current, nullptr);

    auto bank = builtInBank();
    // Zero, negative, NaN and infinite rates each leave a bank without a set.
    for (auto rate : { 0.0, -44100.0, std::nan (""), HUGE_VAL })
    {
        bank.prepare (rate);
        EXPECT_EQ (bank.current, nullptr) << rate;
    }
    bank.prepare (48000.0);
    const auto prepared = bank.current;
    // A bad rate after a good one keeps the set already prepared.
    bank.prepare (0.0);
    EXPECT_EQ (bank.current, prepared);
}

TEST (HrirBankPrepare, SetsAreSharedBetweenBanksAndReusedFromTheCache)
{
    auto first = builtInBank();
    auto second = builtInBank();
    first.prepare (44100.0);
    const auto at44 = first.current;
    first.prepare (44100.0);
    // The same rate again returns the same set.
    EXPECT_EQ (first.current, at44);
    first.prepare (48000.0);
    EXPECT_NE (first.current, at44);
    first.prepare (44100.0);
    // Switching back finds the 44.1 kHz set in the cache.
    EXPECT_EQ (first.current, at44);
    second.prepare (44100.0);
    // A second bank with the same data gets the very same set.
    EXPECT_EQ (second.current, at44);
}

TEST (HrirBankPrepare, BanksWithDifferentDataDoNotShareSets)
{
    auto builtIn = builtInBank();
    builtIn.prepare (48000.0);
    bnrl::HrirBank small;
    const auto bytes = TestBlob {}.bytes();
    ASSERT_TRUE (small.load (bytes.data(), bytes.size()));
    small.prepare (48000.0);
    ASSERT_NE (small.current, nullptr);
    EXPECT_NE (small.current, builtIn.current);
    // The five-direction test blob gives 10 filters of 4 taps each.
    EXPECT_EQ (small.current->firs.size(), 10u);
    EXPECT_EQ (small.current->maxTaps, 4);
}

TEST (HrirBankPrepare, TheCacheKeepsTheFourMostRecentlyUsedRates)
{
    auto bank = builtInBank();
    const std::vector<double> rates { 11025.0, 12000.0, 16000.0, 22050.0, 24000.0 };
    std::vector<std::weak_ptr<const bnrl::HrirBank::RateSet>> sets;
    // Five rates go into a cache of four, and the bank's current holds only the last.
    for (auto rate : rates)
    {
        bank.prepare (rate);
        sets.push_back (bank.current);
    }
    // Only the cache (and the bank, for the last) holds them now.
    EXPECT_TRUE (sets[0].expired());
    for (size_t i = 1; i < sets.size(); ++i)
        EXPECT_FALSE (sets[i].expired()) << rates[i];

    // A hit makes a set the most recent: 12000 survives the next new rate, 16000 goes.
    bank.prepare (12000.0);
    EXPECT_EQ (bank.current, sets[1].lock());
    // 32000 is new, so it evicts the least recently used set, 16000.
    bank.prepare (32000.0);
    EXPECT_FALSE (sets[1].expired());
    EXPECT_TRUE (sets[2].expired());
    EXPECT_FALSE (sets[3].expired());
    EXPECT_FALSE (sets[4].expired());
}

TEST (HrirBankPrepare, ASetOutlivesTheCacheWhileABankUsesIt)
{
    auto keeper = builtInBank();
    keeper.prepare (8000.0);
    const std::weak_ptr<const bnrl::HrirBank::RateSet> kept = keeper.current;
    auto other = builtInBank();
    for (auto rate : { 9000.0, 10000.0, 11000.0, 13000.0 })
        other.prepare (rate);
    // keeper's current still holds the 8000 set after four other rates have pushed it out of the
    // cache.
    EXPECT_FALSE (kept.expired());
    EXPECT_EQ (keeper.current->rate, 8000.0);
    EXPECT_EQ (keeper.current->firs.size(), 2 * 871u);
}
} // namespace

// Each prepared filter must equal its aligned filter delayed by that filter's fractional delay.
// Aligned filters must be shorter than five sixths of maxTaps, and every delay must be at least
// shortestDelay scaled to the rate.
TEST (HrirBankPrepare, EveryAlignedResponseDelayedByItsDelayIsTheMeasuredResponse)
{
    for (auto [rate, latency] : { std::pair { 48000.0, 83 }, { 44100.0, 76 }, { 96000.0, 166 } })
    {
        auto bank = builtInBank();
        bank.prepare (rate);
        const auto& set = *bank.current;
        ASSERT_EQ (set.aligned.size(), set.firs.size());
        ASSERT_EQ (set.delays.size(), set.firs.size());
        std::printf ("at %.0f Hz the aligned responses have at most %d taps against %d\n", rate, set.alignedMaxTaps, set.maxTaps);
        EXPECT_LT (set.alignedMaxTaps, set.maxTaps * 5 / 6);
        EXPECT_EQ (set.onset, latency);
        double worstDb = -200.0;
        // Checks every seventh filter; i ^ 1 is the other ear of the same direction.
        for (size_t i = 0; i < set.firs.size(); i += 7)
        {
            const auto measured = taps (*set.firs[i]);
            const auto aligned = taps (*set.aligned[i]);
            EXPECT_EQ (aligned.size(), taps (*set.aligned[i ^ 1]).size()) << "both ears of a direction are as long";
            EXPECT_GE (set.delays[i], bnrl::HrirBank::shortestDelay * rate / 48000.0 - 1.0e-3);
            // Put the delay back by moving the spectrum's phase.
            double error = 0.0, energy = 0.0;
            for (double hz = 200.0; hz < 16000.0; hz += 200.0)
            {
                // Radians per sample at this rate.
                const auto w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
                std::complex<double> a, m;
                for (size_t n = 0; n < aligned.size(); ++n)
                    a += (double) aligned[n] * std::polar (1.0, -w * ((double) n + set.delays[i]));
                for (size_t n = 0; n < measured.size(); ++n)
                    m += (double) measured[n] * std::polar (1.0, -w * (double) n);
                // Error and energy are summed from 200 Hz to 15.8 kHz in 200 Hz steps.
                error += std::norm (a - m);
                energy += std::norm (m);
            }
            worstDb = std::max (worstDb, 10.0 * std::log10 (error / energy));
        }
        // Even the worst filter checked must have its error 40 dB below its energy.
        EXPECT_LT (worstDb, -40.0) << rate;
    }
}
