/*
 * Tests HrirBank::load on a small synthetic blob and on the built-in data. Every refused input
 * must leave the bank in the state expectEmpty checks, even if it held loaded data and a prepared
 * set before. Refused inputs include damaged fields, truncated copies, random bytes, a null
 * pointer and short sizes. Accepted inputs must reproduce every field, including at the extreme
 * limits. A new load must replace both the data and the prepared set.
 */
#include "dsp/HrirBank.h"
#include "hrir/TestBlob.h"
#include "support/BuiltInBlob.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
bnrltest::Blob builtIn()
{
    return bnrltest::builtInBlob();
}

// The only state a failed load may leave: no rings, directions or rooms, zero taps and no prepared
// set.
void expectEmpty (const bnrl::HrirBank& bank)
{
    EXPECT_TRUE (bank.rings.empty());
    EXPECT_TRUE (bank.dirs.empty());
    EXPECT_TRUE (bank.rooms.empty());
    EXPECT_EQ (bank.taps, 0);
    EXPECT_EQ (bank.current, nullptr);
}

// A bank holding data and a prepared set, so a failed load has something to throw away.
bnrl::HrirBank filledBank()
{
    bnrl::HrirBank bank;
    const auto blob = TestBlob {}.bytes();
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function.
    EXPECT_TRUE (bank.load (blob.data(), blob.size()));
    bank.prepare (48000.0);
    return bank;
}

// A named change applied to a default TestBlob before it is serialised; the name becomes the
// test's name.
struct Damage
{
    const char* name;
    std::function<void (TestBlob&)> apply;
};

class RefusedBlob : public testing::TestWithParam<Damage>
{
};

TEST_P (RefusedBlob, LeavesTheBankEmpty)
{
    TestBlob blob;
    GetParam().apply (blob);
    const auto bytes = blob.bytes();
    // Starting from a filled bank checks that a refusal also throws away what was there.
    auto bank = filledBank();
    EXPECT_FALSE (bank.load (bytes.data(), bytes.size()));
    expectEmpty (bank);
}

// Together with AcceptsTheLimits, these cases bound each field: version only 1, rate only 48000,
// taps 1 to 4096, rooms 1 to 8 and room length 1 to 96000. Ring counts must add up exactly to the
// direction count, with no negative count even when the sum matches. HugeDirectionCount pairs a
// consistent but enormous count with a blob far too small to hold it.
INSTANTIATE_TEST_SUITE_P (
    HrirBankLoad, RefusedBlob,
    testing::Values (
        Damage { "WrongMagic", [] (TestBlob& b) { b.magic = "GYHr"; } },
        Damage { "VersionTwo", [] (TestBlob& b) { b.version = 2; } },
        Damage { "VersionZero", [] (TestBlob& b) { b.version = 0; } },
        Damage { "Rate44100", [] (TestBlob& b) { b.rate = 44100; } },
        Damage { "ZeroTaps", [] (TestBlob& b) { b.taps = 0; } },
        Damage { "NegativeTaps", [] (TestBlob& b) { b.taps = -4; } },
        Damage { "TooManyTaps", [] (TestBlob& b) { b.taps = 4097; } },
        Damage { "ZeroDirections", [] (TestBlob& b) { b.directions = 0; b.rings = { { 0.0f, 0 } }; } },
        Damage { "NoRings", [] (TestBlob& b) { b.rings.clear(); } },
        Damage { "RingCountsShort", [] (TestBlob& b) { b.rings[0].second = 3; } },
        Damage { "RingCountsOver", [] (TestBlob& b) { b.rings[0].second = 5; } },
        Damage { "NegativeRingCount", [] (TestBlob& b) { b.rings = { { -10.0f, -1 }, { 0.0f, 6 } }; } },
        Damage { "HugeDirectionCount", [] (TestBlob& b) { b.directions = 0x7fffffff; b.rings = { { 0.0f, 0x7fffffff } }; } },
        Damage { "NoRooms", [] (TestBlob& b) { b.roomCount = 0; } },
        Damage { "NineRooms", [] (TestBlob& b) { b.roomCount = 9; } },
        Damage { "EmptyRooms", [] (TestBlob& b) { b.roomLength = 0; } },
        Damage { "RoomTooLong", [] (TestBlob& b) { b.roomLength = 96001; } },
        Damage { "RoomRecordsMissing", [] (TestBlob& b) { b.roomCount = 2; b.roomsWritten = 1; } }),
    [] (const testing::TestParamInfo<Damage>& param) { return std::string (param.param.name); });

TEST (HrirBankLoad, AcceptsTheLimits)
{
    struct Case
    {
        int taps, roomCount, roomLength;
    };
    // Each case sits on a limit the refused cases step over: one tap, 4096 taps with eight rooms,
    // and a 96000-sample room.
    for (auto c : { Case { 1, 1, 1 }, Case { 4096, 8, 1 }, Case { 1, 1, 96000 } })
    {
        TestBlob blob;
        blob.taps = c.taps;
        blob.roomCount = c.roomCount;
        blob.roomLength = c.roomLength;
        const auto bytes = blob.bytes();
        bnrl::HrirBank bank;
        ASSERT_TRUE (bank.load (bytes.data(), bytes.size())) << c.taps << " " << c.roomCount << " " << c.roomLength;
        EXPECT_EQ (bank.taps, c.taps);
        EXPECT_EQ ((int) bank.rooms.size(), c.roomCount);
        // The last room and last direction show the whole blob was read at these sizes.
        EXPECT_EQ ((int) bank.rooms.back().right.size(), c.roomLength);
        EXPECT_EQ ((int) bank.dirs.back().left.size(), c.taps);
    }
}

TEST (HrirBankLoad, ReadsEveryFieldOfASmallBlob)
{
    const auto bytes = TestBlob {}.bytes();
    bnrl::HrirBank bank;
    // The default blob has a ring of four directions, a top ring of one direction at elevation 90,
    // and one room.
    ASSERT_TRUE (bank.load (bytes.data(), bytes.size()));
    ASSERT_EQ (bank.rings.size(), 2u);
    EXPECT_EQ (bank.rings[1].elevation, 90.0f);
    EXPECT_EQ (bank.rings[1].count, 1);
    EXPECT_EQ (bank.rings[1].first, 4);
    ASSERT_EQ (bank.dirs.size(), 5u);
    EXPECT_EQ (bank.dirs[3].azimuth, 270.0f);
    EXPECT_EQ (bank.dirs[4].azimuth, 0.0f); // the single direction of the top ring
    EXPECT_EQ (bank.dirs[4].elevation, 90.0f);
    // The gain is kept apart from the taps, which are read as stored.
    EXPECT_EQ (bank.dirs[2].gain, 2.0f);
    // i16 x sample scale, the direction gain not yet applied.
    EXPECT_EQ (bank.dirs[2].left, (std::vector<float> { 100.0f, 100.5f, 101.0f, 101.5f }));
    EXPECT_EQ (bank.dirs[2].right, (std::vector<float> { 105.0f, 105.5f, 106.0f, 106.5f }));
    ASSERT_EQ (bank.rooms.size(), 1u);
    EXPECT_EQ (bank.rooms[0].azimuth, 90.0f);
    EXPECT_EQ (bank.rooms[0].gain, 2.0f);
    EXPECT_EQ (bank.rooms[0].left, (std::vector<float> { 0.0f, -0.25f, -0.5f }));
    EXPECT_EQ (bank.rooms[0].right, (std::vector<float> { -0.25f, -0.5f, -0.75f }));
}

TEST (HrirBankLoad, RefusesNullAndShortInputWithoutReading)
{
    auto bank = filledBank();
    // A null pointer is refused even with a large size.
    EXPECT_FALSE (bank.load (nullptr, 100000));
    expectEmpty (bank);

    const auto bytes = TestBlob {}.bytes();
    // Refilled because the previous refusal emptied the bank.
    bank = filledBank();
    // 63 bytes of a valid blob are refused, and so are zero bytes.
    EXPECT_FALSE (bank.load (bytes.data(), 63));
    expectEmpty (bank);
    EXPECT_FALSE (bank.load (bytes.data(), 0));
    expectEmpty (bank);
}

TEST (HrirBankLoad, RefusesTheBuiltInBlobCutAtAnySectionBoundary)
{
    const auto blob = builtIn();
    ASSERT_TRUE (blob.exists());
    // Offsets into the built-in blob; each is tried one byte short, exact and one byte past.
    std::vector<size_t> cuts { 0, 4, 28, 28 + 8 * 5, 108, 112, 784012, 784016, 784020, 784024,
                               784024 + 8, 784024 + 28808, 784024 + 28808 + 8, blob.size - 1 };
    // Adds every 29th direction record, starting from record 1, out of the 871.
    for (size_t record = 1; record < 871; record += 29)
        cuts.push_back (112 + record * 900);
    const auto* bytes = static_cast<const uint8_t*> (blob.data);
    for (auto cut : cuts)
    {
        for (auto size : { cut - 1, cut, cut + 1 })
        {
            // Skips sizes at or past the full blob, including cut - 1 for cut 0, which wraps round
            // to the largest size_t.
            if (size >= blob.size)
                continue;
            bnrl::HrirBank bank;
            std::vector<uint8_t> copy (bytes, bytes + size); // keeps reads past the cut visible to sanitisers
            EXPECT_FALSE (bank.load (copy.data(), copy.size())) << "cut at " << size;
            expectEmpty (bank);
        }
    }
}

TEST (HrirBankLoad, RefusesRandomBytes)
{
    // xorshift32 from a fixed seed, so every run tries the same 200 inputs.
    uint32_t state = 12345;
    const auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int trial = 0; trial < 200; ++trial)
    {
        // Lengths from 64 to 4063 bytes.
        std::vector<uint8_t> bytes (64 + next() % 4000);
        for (auto& b : bytes)
            b = (uint8_t) next();
        if (trial % 2 == 1) // get past the magic and version checks now and then
        {
            const auto header = TestBlob {}.bytes();
            // Copies 12, 16, 20, 24 or 28 bytes of a valid header, cycling with the trial number.
            std::copy (header.begin(), header.begin() + 12 + (trial % 5) * 4, bytes.begin());
        }
        bnrl::HrirBank bank;
        EXPECT_FALSE (bank.load (bytes.data(), bytes.size())) << "trial " << trial;
        expectEmpty (bank);
    }
}

TEST (HrirBankLoad, BuiltInDataHasTheDocumentedStructure)
{
    const auto blob = builtIn();
    ASSERT_TRUE (blob.exists());
    // The exact size of the built-in blob; any change to that data must update this and the counts
    // below.
    EXPECT_EQ (blob.size, 841640u);
    bnrl::HrirBank bank;
    ASSERT_TRUE (bank.load (blob.data, blob.size));

    const std::vector<std::pair<float, int>> rings { { -45.0f, 90 }, { -30.0f, 120 }, { -15.0f, 120 }, { 0.0f, 120 },
                                                     { 15.0f, 120 }, { 30.0f, 120 }, { 45.0f, 90 }, { 60.0f, 60 },
                                                     { 75.0f, 30 }, { 90.0f, 1 } };
    ASSERT_EQ (bank.rings.size(), rings.size());
    // Each ring's first index is the running sum of the counts before it: ring 3 starts at 90 +
    // 120 + 120 = 330.
    int first = 0;
    for (size_t r = 0; r < rings.size(); ++r)
    {
        EXPECT_EQ (bank.rings[r].elevation, rings[r].first);
        EXPECT_EQ (bank.rings[r].count, rings[r].second);
        EXPECT_EQ (bank.rings[r].first, first);
        first += rings[r].second;
    }
    ASSERT_EQ (bank.dirs.size(), 871u);
    EXPECT_EQ (bank.taps, 224);

    struct Expected
    {
        int index;
        float azimuth, elevation;
    };
    // On the horizontal ring, 3 degrees apart, 360 is 30 steps from 330 (azimuth 90), 420 is 90
    // steps (270), and 449 is the last member, at 357.
    for (auto e : { Expected { 0, 0.0f, -45.0f }, Expected { 330, 0.0f, 0.0f }, Expected { 360, 90.0f, 0.0f },
                    Expected { 420, 270.0f, 0.0f }, Expected { 449, 357.0f, 0.0f }, Expected { 870, 0.0f, 90.0f } })
    {
        EXPECT_EQ (bank.dirs[(size_t) e.index].azimuth, e.azimuth) << e.index;
        EXPECT_EQ (bank.dirs[(size_t) e.index].elevation, e.elevation) << e.index;
    }
    for (const auto& dir : bank.dirs)
    {
        ASSERT_EQ (dir.left.size(), 224u);
        ASSERT_EQ (dir.right.size(), 224u);
        EXPECT_GT (dir.gain, 0.0f);
    }

    ASSERT_EQ (bank.rooms.size(), 2u);
    EXPECT_EQ (bank.rooms[0].azimuth, 90.0f);
    EXPECT_EQ (bank.rooms[1].azimuth, 270.0f);
    for (const auto& room : bank.rooms)
    {
        EXPECT_EQ (room.left.size(), 7200u);
        EXPECT_EQ (room.right.size(), 7200u);
        EXPECT_GT (room.gain, 0.0f);
    }
}

TEST (HrirBankLoad, ANewLoadReplacesTheOldDataAndItsPreparedSet)
{
    auto bank = filledBank();
    // The filled bank has a prepared set for the load to drop.
    ASSERT_NE (bank.current, nullptr);
    TestBlob other;
    other.taps = 6;
    const auto bytes = other.bytes();
    ASSERT_TRUE (bank.load (bytes.data(), bytes.size()));
    // The old set is dropped; prepare has to be called again for the new data.
    EXPECT_EQ (bank.current, nullptr);
    EXPECT_EQ (bank.taps, 6);
    EXPECT_EQ (bank.dirs.size(), 5u);
    EXPECT_EQ (bank.rooms.size(), 1u);
}
} // namespace
