/*
 * Checks HrirBank::pick on the built-in bank. A table of angles gives the measured directions and
 * weights each angle must produce. Weights must sum to one for random angles, an empty bank must
 * pick nothing, and non-finite angles must still give valid indices. The bank is loaded once and
 * shared by all the tests.
 */
#include "dsp/HrirBank.h"
#include "support/BuiltInBlob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const bnrl::HrirBank& bank()
{
    // A function-local static, loaded on first use; the load result is not checked here, but the
    // table test asserts the direction count.
    static const bnrl::HrirBank loaded = []
    {
        bnrl::HrirBank b;
        const auto blob = bnrltest::builtInBlob();
        b.load (blob.data, blob.size);
        return b;
    }();
    return loaded;
}

struct PickCase
{
    float azimuth, elevation;
    // Index and weight pairs, in the order pick returns them.
    std::vector<std::pair<int, float>> expected;
};

class PickTable : public testing::TestWithParam<PickCase>
{
};

TEST_P (PickTable, FindsTheMeasuredNeighbours)
{
    const auto c = GetParam();
    ASSERT_EQ (bank().dirs.size(), 871u);
    const auto p = bank().pick (c.azimuth, c.elevation);
    ASSERT_EQ (p.count, (int) c.expected.size()) << c.azimuth << "/" << c.elevation;
    for (int i = 0; i < p.count; ++i)
    {
        EXPECT_EQ (p.index[(size_t) i], c.expected[(size_t) i].first) << i;
        EXPECT_NEAR (p.weight[(size_t) i], c.expected[(size_t) i].second, 1.0e-5f) << i;
    }
    // Unused slots of the four must be zero.
    for (int i = p.count; i < 4; ++i)
    {
        EXPECT_EQ (p.index[(size_t) i], 0);
        EXPECT_EQ (p.weight[(size_t) i], 0.0f);
    }
}

// Worked cases: azimuth 1.5 is halfway between 0 (330) and 3 (331). 359 is 2 degrees from 357 and
// 1 from 0, which gives 1/3 and 2/3. Elevation 7.5 is halfway between the 0 and 15 rings.
// Elevation 5 gives 2/3 to ring 0 and 1/3 to ring 15, each split evenly. Elevations above 90 or
// below -45 clamp to the top or bottom ring, and 630 wraps to 270.
INSTANTIATE_TEST_SUITE_P (
    HrirBankPick, PickTable,
    testing::Values (PickCase { 0.0f, 0.0f, { { 330, 1.0f } } },
                     PickCase { 1.5f, 0.0f, { { 330, 0.5f }, { 331, 0.5f } } },
                     PickCase { -90.0f, 0.0f, { { 420, 1.0f } } },
                     PickCase { 270.0f, 0.0f, { { 420, 1.0f } } },
                     PickCase { 90.0f, 0.0f, { { 360, 1.0f } } },
                     PickCase { 630.0f, 0.0f, { { 420, 1.0f } } },
                     PickCase { 0.0f, 7.5f, { { 330, 0.5f }, { 450, 0.5f } } },
                     PickCase { 10.0f, 100.0f, { { 870, 1.0f } } },
                     PickCase { 10.0f, 90.0f, { { 870, 1.0f } } },
                     PickCase { 0.0f, -60.0f, { { 0, 1.0f } } },
                     PickCase { 359.0f, 0.0f, { { 449, 1.0f / 3.0f }, { 330, 2.0f / 3.0f } } },
                     PickCase { 1.5f, 5.0f, { { 330, 1.0f / 3.0f }, { 331, 1.0f / 3.0f }, { 450, 1.0f / 6.0f }, { 451, 1.0f / 6.0f } } },
                     PickCase { 0.0f, 82.5f, { { 840, 0.5f }, { 870, 0.5f } } },
                     PickCase { 2.0f, -45.0f, { { 0, 0.5f }, { 1, 0.5f } } }));

TEST (HrirBankPick, WeightsOfAnyDirectionAddUpToOne)
{
    uint32_t state = 99;
    const auto next = [&state]
    {
        // A linear congruential generator from a fixed seed; the top 24 bits divided by 2^24 give
        // a value in [0, 1).
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 2000; ++i)
    {
        // Azimuths spanning two full turns either way, and elevations past both ends, exercise
        // wrapping and clamping.
        const auto azimuth = next() * 1440.0f - 720.0f;
        const auto elevation = next() * 160.0f - 60.0f;
        const auto p = bank().pick (azimuth, elevation);
        ASSERT_GE (p.count, 1);
        ASSERT_LE (p.count, 4);
        float sum = 0.0f;
        for (int k = 0; k < p.count; ++k)
        {
            ASSERT_GE (p.index[(size_t) k], 0);
            ASSERT_LT (p.index[(size_t) k], 871);
            EXPECT_GT (p.weight[(size_t) k], 0.0f);
            sum += p.weight[(size_t) k];
        }
        EXPECT_NEAR (sum, 1.0f, 1.0e-5f) << azimuth << "/" << elevation;
    }
}

TEST (HrirBankPick, AnEmptyBankPicksNothing)
{
    const bnrl::HrirBank empty;
    // No directions gives a count of 0.
    EXPECT_EQ (empty.pick (0.0f, 0.0f).count, 0);
}

TEST (HrirBankPick, NonFiniteAnglesStillGiveAValidPick)
{
    // NaN and infinite angles must not produce an index outside the bank.
    for (auto [az, el] : { std::pair { NAN, 0.0f }, std::pair { 0.0f, NAN }, std::pair { INFINITY, -INFINITY } })
    {
        const auto p = bank().pick (az, el);
        ASSERT_GE (p.count, 1);
        for (int k = 0; k < p.count; ++k)
            EXPECT_TRUE (p.index[(size_t) k] >= 0 && p.index[(size_t) k] < 871);
    }
}
} // namespace
