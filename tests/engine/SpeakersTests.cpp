#include "dsp/Speakers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Eight directions of 224 taps: direction d answers an impulse on the left ear after d samples,
// on the right ear after d + 10.
struct ToyDirections
{
    static constexpr int count = 8, taps = 224;
    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
    std::vector<int> lengths;

    ToyDirections()
    {
        for (int d = 0; d < count; ++d)
        {
            std::vector<float> l ((size_t) taps, 0.0f), r ((size_t) taps, 0.0f);
            l[(size_t) d] = 1.0f;
            r[(size_t) (d + 10)] = 1.0f;
            data.push_back (l);
            data.push_back (r);
            lengths.push_back (taps);
        }
        for (auto& v : data)
            pointers.push_back (v.data());
    }

    bnrl::Speakers::Filters filters() const { return { pointers.data(), lengths.data(), count }; }
};

struct Hops
{
    bnrl::Speakers speakers;
    ToyDirections toy;
    std::vector<float> ones = std::vector<float> (32, 1.0f);
    std::vector<float> left = std::vector<float> (32, 0.0f), right = std::vector<float> (32, 0.0f);

    Hops()
    {
        speakers.prepare (ToyDirections::taps);
        speakers.setFilters (toy.filters());
    }

    void hop()
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        speakers.render (ones.data(), 32, 0, left.data(), right.data());
        speakers.endHop (ToyDirections::taps);
    }
};
} // namespace

TEST (Speakers, AStillSourceAtAMeasuredDirectionUsesOneSlotAtFullWeight)
{
    Hops h;
    h.speakers.clearTargets();
    ASSERT_TRUE (h.speakers.setTarget (3, 1.0f));
    h.speakers.jumpToTargets();
    for (int i = 0; i < 20; ++i)
    {
        h.speakers.clearTargets();
        h.speakers.setTarget (3, 1.0f);
        h.hop();
        ASSERT_EQ (h.speakers.count(), 1);
        EXPECT_EQ (h.speakers.slot (0).gain, 1.0f);
    }
    // Input of ones through a single unit tap: the output is exactly 1 once the tap is reached.
    EXPECT_EQ (h.left[31], 1.0f);
    EXPECT_EQ (h.right[31], 1.0f);
}

TEST (Speakers, AFadedSpeakerRampsOverOneHopFlushesItsTailThenIsReleased)
{
    Hops h;
    h.speakers.setTarget (2, 1.0f);
    h.speakers.jumpToTargets();
    h.hop();

    // The source moves on: direction 2 fades to 0 over one hop while direction 5 fades in.
    h.speakers.clearTargets();
    h.speakers.setTarget (5, 1.0f);
    std::fill (h.left.begin(), h.left.end(), 0.0f);
    std::fill (h.right.begin(), h.right.end(), 0.0f);
    h.speakers.render (h.ones.data(), 32, 0, h.left.data(), h.right.data());
    // Both delayed by at most 5 samples; their ramps sum to 1 only after both taps are reached,
    // and the ramps are linear: the step between neighbouring samples stays within 1/32.
    for (int i = 7; i < 32; ++i)
        EXPECT_LE (std::abs (h.left[(size_t) i] - h.left[(size_t) i - 1]), 1.0f / 32.0f + 1.0e-6f);
    h.speakers.endHop (ToyDirections::taps);
    ASSERT_EQ (h.speakers.count(), 2);
    EXPECT_EQ (h.speakers.slot (0).dir, 2);
    EXPECT_EQ (h.speakers.slot (0).gain, 0.0f);

    // 224 taps = 7 hops of flushing on silence, then release.
    int flushingHops = 0;
    for (int i = 0; i < 20 && h.speakers.count() == 2; ++i)
    {
        h.speakers.clearTargets();
        h.speakers.setTarget (5, 1.0f);
        h.hop();
        ++flushingHops;
    }
    EXPECT_EQ (flushingHops, 7);
    ASSERT_EQ (h.speakers.count(), 1);
    EXPECT_EQ (h.speakers.slot (0).dir, 5);
}

TEST (Speakers, AReleasedSpeakerPickedAgainStartsFromSilenceAndGainZero)
{
    // One direction that answers 100 samples late, so what it heard three hops ago is still due.
    std::vector<float> left (224, 0.0f), right (224, 0.0f);
    left[100] = 1.0f;
    right[100] = 1.0f;
    const float* taps[] = { left.data(), right.data() };
    const int lengths[] = { 224 };
    bnrl::Speakers s;
    s.prepare (224);
    s.setFilters ({ taps, lengths, 1 });

    std::vector<float> ones (32, 1.0f), zeros (32, 0.0f), outL (32, 0.0f), outR (32, 0.0f);
    auto hop = [&] (const std::vector<float>& in, int maxTaps)
    {
        std::fill (outL.begin(), outL.end(), 0.0f);
        std::fill (outR.begin(), outR.end(), 0.0f);
        s.render (in.data(), 32, 0, outL.data(), outR.data());
        s.endHop (maxTaps);
    };

    // Ones at full weight, a fade to 0, and a release after one silent hop (maxTaps of one hop):
    // the filter still holds the ones, so only clearing it keeps them from sounding again.
    s.setTarget (0, 1.0f);
    s.jumpToTargets();
    hop (ones, 224);
    s.clearTargets();
    hop (ones, 224);
    s.clearTargets();
    hop (ones, 32);
    ASSERT_EQ (s.count(), 0);

    ASSERT_TRUE (s.setTarget (0, 1.0f));
    ASSERT_EQ (s.count(), 1);
    EXPECT_EQ (s.slot (0).gain, 0.0f);
    s.jumpToTargets();
    for (int i = 0; i < 4; ++i)
    {
        hop (zeros, 224);
        for (size_t j = 0; j < 32; ++j)
        {
            ASSERT_EQ (outL[j], 0.0f) << "hop " << i << ", sample " << j;
            ASSERT_EQ (outR[j], 0.0f) << "hop " << i << ", sample " << j;
        }
    }
}

TEST (Speakers, AFullTableIgnoresNewDirectionsAndCompactsInOrder)
{
    // 24 directions from a larger toy set.
    std::vector<std::vector<float>> data;
    std::vector<const float*> ptrs;
    std::vector<int> lengths;
    for (int d = 0; d < 30; ++d)
    {
        data.emplace_back (32, 0.0f);
        data.back()[0] = 1.0f;
        data.emplace_back (32, 0.0f);
        lengths.push_back (32);
    }
    for (auto& v : data)
        ptrs.push_back (v.data());

    bnrl::Speakers s;
    s.prepare (32);
    s.setFilters ({ ptrs.data(), lengths.data(), 30 });
    for (int d = 0; d < 24; ++d)
        EXPECT_TRUE (s.setTarget (d, 1.0f / 24.0f));
    EXPECT_FALSE (s.setTarget (27, 0.5f));
    EXPECT_EQ (s.count(), 24);

    // Keep only the odd directions: after their tails the even ones are released.
    std::vector<float> in (32, 0.0f), l (32, 0.0f), r (32, 0.0f);
    for (int hop = 0; hop < 3; ++hop)
    {
        s.clearTargets();
        for (int d = 1; d < 24; d += 2)
            s.setTarget (d, 1.0f / 12.0f);
        s.render (in.data(), 32, 0, l.data(), r.data());
        s.endHop (32);
    }
    ASSERT_EQ (s.count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (s.slot (i).dir, 2 * i + 1);
    EXPECT_TRUE (s.setTarget (27, 0.5f));
}
