/*
 * Checks what a listener would hear from a prepared engine. These include reported latency,
 * impulse timing with mix 0 and with bypass, interaural time and level differences for lateral
 * sources, and speaker choice at a measured direction. Orbit timing, both free-running and synced
 * to the host, is checked together with the glide after a host jump and the smoothness of an
 * orbiting sine. The rest cover fold-down compensation, room activation and per-side gains, focus
 * weighting, the bypass crossfade, independence from the host block size, and the fade and flush
 * of a speaker that is left behind. REQUIRE_ENGINE skips a test when the built-in data set is
 * missing.
 */
#include "engine/EngineTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

// A bare if statement; GTEST_SKIP returns from the test function, so nothing after it runs without
// an engine.
#define REQUIRE_ENGINE(e) \
    if ((e) == nullptr) GTEST_SKIP() << "the built-in data set is not available"

namespace
{
// The sample index of the largest magnitude.
int peakIndex (const float* x, int n)
{
    // The comparison is strict, so on a tie the earliest index wins.
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

juce::AudioBuffer<float> impulseAt (int position, int samples, float level = 0.5f)
{
    auto b = silence (2, samples);
    b.setSample (0, position, level);
    b.setSample (1, position, level);
    return b;
}
} // namespace

TEST (EngineLatency, ReportsTheOnsetOfTheStraightAheadPairAtEveryRate)
{
    // Latency scales with the sample rate: 83 samples at 48 kHz gives 83 × 44100 / 48000 ≈ 76 at
    // 44.1 kHz and 166 at 96 kHz.
    for (auto [rate, expected] : { std::pair { 48000.0, 83 }, { 44100.0, 76 }, { 96000.0, 166 } })
    {
        auto e = preparedEngine (rate);
        REQUIRE_ENGINE (e);
        EXPECT_EQ (e->latencySamples(), expected) << rate;
    }
}

TEST (EngineLatency, AnImpulseComesOutLatencySamplesLaterDryAndBypassed)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    const int latency = e->latencySamples();
    ASSERT_GT (latency, 0);

    struct Case { const char* name; float mix; bool bypass; float inputDb; float expected; };
    // At mix 0, +6 dB input scales the 0.5 impulse by 10^(6/20) ≈ 1.995, while bypass ignores the
    // input gain and leaves 0.5.
    for (const auto& c : { Case { "dry", 0.0f, false, 6.0f, 0.5f * 1.9952623f }, Case { "bypass", 1.0f, true, 6.0f, 0.5f } })
    {
        e->reset();
        auto s = stillSettings();
        s.mix = c.mix;
        s.bypass = c.bypass;
        s.inputDb = c.inputDb;
        const auto out = render (*e, impulseAt (1000, 4096), s, 512);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (peakIndex (out.getReadPointer (ch), 4096), 1000 + latency) << c.name;
            EXPECT_NEAR (out.getSample (ch, 1000 + latency), c.expected, 1.0e-5f) << c.name;
            // rms × sqrt(n) is the root of the summed squares, so matching the peak value shows
            // that all the energy sits in that one sample.
            EXPECT_NEAR (rms (out.getReadPointer (ch), 4096) * std::sqrt (4096.0), c.expected, 1.0e-4) << c.name;
        }
    }
}

TEST (EngineDirection, NinetyDegreesRightLeadsTheRightEarAndIsLouderMinusNinetyMirrorsIt)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    const auto in = noise (2, 48000, 0.1f, 3, true);
    for (float direction : { 90.0f, -90.0f, 0.0f })
    {
        e->reset();
        const auto out = render (*e, in, stillSettings (direction), 512);
        // The first 4800 samples (0.1 s) are skipped so that the engine's start-up is left out of
        // the measurement.
        const int from = 4800, n = 48000 - from;
        const float* l = out.getReadPointer (0) + from;
        const float* r = out.getReadPointer (1) + from;
        // Lag of the right ear behind the left: negative when the right ear leads.
        const double itdMs = bestLag (l, r, n, 48) / 48.0;
        const double ild = energyDb (r, n) - energyDb (l, n);
        SCOPED_TRACE (testing::Message() << "direction " << direction << " ITD " << itdMs << " ms, ILD " << ild << " dB");
        if (direction > 0.0f)
        {
            EXPECT_GE (-itdMs, 0.5);
            EXPECT_LE (-itdMs, 0.8);
            EXPECT_GT (ild, 6.0);
        }
        else if (direction < 0.0f)
        {
            EXPECT_GE (itdMs, 0.5);
            EXPECT_LE (itdMs, 0.8);
            EXPECT_LT (ild, -6.0);
        }
        else
        {
            // Straight ahead must show a lag under one sample and a level difference within 1 dB.
            EXPECT_LE (std::abs (itdMs), 1.0 / 48.0);
            EXPECT_NEAR (ild, 0.0, 1.0);
        }
    }
}

TEST (EngineDirection, AStillSourceAtAMeasuredDirectionUsesOneSpeakerAtFullWeight)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    // 90 degrees falls exactly on a measured direction, so one speaker plays it at full gain. Its
    // index is the one the bank picks for -90, the data set's opposite sign, while the display
    // still reads 90.
    render (*e, noise (2, 4096, 0.1f, 5), stillSettings (90.0f), 256);
    ASSERT_EQ (e->speakers().count(), 1);
    EXPECT_EQ (e->speakers().slot (0).gain, 1.0f);
    EXPECT_EQ (e->speakers().slot (0).dir, e->hrirBank().pick (-90.0f, 0.0f).index[0]);
    EXPECT_FLOAT_EQ (e->displayAzimuth.load(), 90.0f);
}

TEST (EngineOrbit, FreeRunningFourBarsTurnsOnceInEightSeconds)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    auto s = stillSettings();
    s.orbit = 5;
    s.sync = false;
    // 480 samples are 15 hops of 32 samples. 800 blocks make 384000 samples, which is 8 s at 48
    // kHz and one full turn at orbit 5.
    const auto quiet = silence (2, 480); // 15 hops
    // Folds an angle into [-180, 180), so a finished turn of 360 reads as 0.
    auto wrapped = [] (double a) { return a - std::floor ((a + 180.0) / 360.0) * 360.0; };
    for (int block = 1; block <= 800; ++block) // 8 s
    {
        auto b = quiet;
        e->process (b, s);
        if (block == 200) // 2 s: a quarter turn, the source on the right
        {
            EXPECT_NEAR (e->motion().orbitAngle, 90.0, 1.0e-6);
            EXPECT_NEAR (e->displayAzimuth.load(), 90.0f, 1.0e-3f);
        }
    }
    EXPECT_NEAR (wrapped (e->motion().orbitAngle), 0.0, 1.0e-6);
}

TEST (EngineOrbit, SyncedToNinetyBpmInThreeFourAHopEndingAtOneAndAHalfQuartersIsBehind)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    auto s = stillSettings();
    // At 90 bpm a quarter note lasts 48000 × 60 / 90 = 32000 samples. 48000 samples are 1.5
    // quarters, half of a three-quarter bar, which gives 180 degrees, shown as either +180 or
    // -180.
    s.orbit = 3; // 1 bar = 3 quarter notes = 2 s
    s.sync = true;
    s.playing = true;
    s.bpm = 90.0;
    s.quarterNotesPerBar = 3.0;
    s.ppq = 0.0;
    // 32000 samples per quarter note: 1500 hops end exactly at ppq 1.5.
    render (*e, silence (2, 48000), s, 480);
    EXPECT_NEAR (e->motion().orbitAngle, 180.0, 1.0e-6);
    EXPECT_NEAR (std::abs (e->displayAzimuth.load()), 180.0f, 1.0e-3f);
}

TEST (EngineOrbit, AHostJumpGlidesToTheNewPhaseInsteadOfJumping)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    auto s = stillSettings();
    s.orbit = 3;
    s.sync = true;
    s.playing = true;
    s.bpm = 120.0;
    s.quarterNotesPerBar = 4.0;
    s.ppq = 0.0;
    // At 120 bpm a quarter lasts 24000 samples, so 4800 samples are 0.2 quarters. 0.2 / 4 × 360 =
    // 18 degrees into a four-quarter bar.
    render (*e, silence (2, 4800), s, 32); // ends at ppq 0.2 (18 degrees)
    const double before = e->motion().orbitAngle;
    EXPECT_NEAR (before, 18.0, 1.0e-6);

    // The host loops to ppq 2 (180 degrees): one hop moves only a small step toward it.
    s.ppq = 2.0;
    auto hop = silence (2, 32);
    e->process (hop, s);
    // One hop advances 360 × 32 / 96000 = 0.12 degrees, and the target is ppq 2 plus one hop,
    // 180.12 degrees. Each hop closes a fraction 1 - exp(-32 / (rate × 0.08)) ≈ 0.0083 of the
    // remaining gap, so this step is about 0.12 + 162 × 0.0083 ≈ 1.47 degrees.
    const double increment = 360.0 * 32.0 / (24000.0 * 4.0);
    const double target = (2.0 + 32.0 / 24000.0) / 4.0 * 360.0;
    const double glide = 1.0 - std::exp (-32.0 / (rate * 0.08));
    EXPECT_NEAR (e->motion().orbitAngle - before, increment + (target - before - increment) * glide, 1.0e-6);

    // It glides on with an 80 ms time constant, never stepping far, and arrives within 0.5 s.
    double previous = e->motion().orbitAngle;
    double largest = 0.0;
    // 750 hops of 32 samples take 0.5 s, and ppq advances each hop like a playing host's.
    for (int i = 1; i <= 750; ++i)
    {
        s.ppq = 2.0 + i * 32.0 / 24000.0;
        hop = silence (2, 32);
        e->process (hop, s);
        largest = std::max (largest, std::abs (e->motion().orbitAngle - previous));
        previous = e->motion().orbitAngle;
    }
    EXPECT_LT (largest, 2.0);
    // Agreement within 1e-6 with the phase after 751 hops means the glide has finished by now
    // rather than still closing in.
    EXPECT_NEAR (e->motion().orbitAngle, (2.0 + 751 * 32.0 / 24000.0) / 4.0 * 360.0, 1.0e-6);
}

TEST (EngineMotion, AnOrbitingSineHasNoStepBeyondWhatTheSineMakes)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    auto s = stillSettings();
    s.orbit = 1; // 1/4 bar: one turn in 0.5 s
    s.sync = false;
    s.room = 0.0f;
    const int n = 48000;
    const auto out = render (*e, sine (n, 1000.0, 0.25f), s, 512);
    const int from = 4800;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* y = out.getReadPointer (ch) + from;
        const float amplitude = peak (y, n - from);
        // The residual from a 1 kHz sine fit must stay under 1 % of the peak, so the orbit adds no
        // audible steps.
        const float residual = sineResidual (y, n - from, 1000.0);
        EXPECT_LT (residual, 0.01f * amplitude) << "channel " << ch;

        // The check can fail: a step of 2 % of the amplitude stands out.
        std::vector<float> stepped (y, y + (n - from));
        // Adding a 2 % offset from sample 20000 must push the residual above 1.5 %, which proves
        // the measure would catch a click.
        for (size_t i = 20000; i < stepped.size(); ++i)
            stepped[i] += 0.02f * amplitude;
        EXPECT_GT (sineResidual (stepped.data(), (int) stepped.size(), 1000.0), 0.015f * amplitude);
    }
}

TEST (EngineFoldDown, IdenticalGivesZeroUncorrelatedAboutThreeAntiPhaseAtMostSixDb)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    const int n = 5 * 48000;
    auto uncorrelated = noise (2, n, 0.2f, 21);
    // Nearly anti-phase: the fold-down keeps 1 % of the level (exact anti-phase folds to silence,
    // which the gate ignores, leaving nothing to compensate).
    auto antiPhase = noise (2, n, 0.5f, 22, true);
    juce::FloatVectorOperations::multiply (antiPhase.getWritePointer (1), -0.98f, n);

    struct Case { const char* name; juce::AudioBuffer<float> in; double low, high; };
    // Identical channels need 0 dB. Uncorrelated ones lose half their power when folded, which
    // gives about 3 dB. The nearly anti-phase pair is capped at exactly 6 dB.
    for (const auto& c : { Case { "identical", noise (2, n, 0.2f, 20, true), 0.0, 0.0 },
                           Case { "uncorrelated", uncorrelated, 2.6, 3.4 },
                           Case { "anti-phase", antiPhase, 6.0, 6.0 } })
    {
        e->reset();
        render (*e, c.in, stillSettings(), 512);
        EXPECT_GE (e->compensationDb(), c.low - 1.0e-4) << c.name;
        EXPECT_LE (e->compensationDb(), c.high + 1.0e-4) << c.name;
    }

    // A mono bus: the single channel is the mono signal itself, so nothing is added.
    auto mono = preparedEngine (rate, 512, 1);
    render (*mono, noise (2, n, 0.2f, 23), stillSettings(), 512);
    EXPECT_NEAR (mono->compensationDb(), 0.0, 1.0e-4);
}

TEST (EngineRoom, RoomZeroNeverConvolvesAndTurningItDownRingsForTheTailThenStops)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    const auto in = noise (2, 512, 0.1f, 31);
    auto s = stillSettings();
    // At room 0 the convolution never switches on, even over 200 blocks.
    for (int i = 0; i < 200; ++i)
    {
        auto b = in;
        e->process (b, s);
        ASSERT_FALSE (e->room().isActive());
    }

    s.room = 1.0f;
    for (int i = 0; i < 20; ++i)
    {
        auto b = in;
        e->process (b, s);
    }
    ASSERT_TRUE (e->room().isActive());

    // Down to 0: the smoother takes 0.05 s, then the tail rings for roomTail samples.
    s.room = 0.0f;
    const auto tail = e->room().tailSamples();
    // The tail is two 512-sample blocks plus the length of the first room response plus 64
    // samples.
    EXPECT_EQ (tail, 2 * 512 + e->hrirBank().current->rooms.front().getNumSamples() + 64);
    int64_t activeSamples = 0;
    while (e->room().isActive() && activeSamples < 10 * 48000)
    {
        auto b = silence (2, 512);
        e->process (b, s);
        activeSamples += 512;
    }
    // 2400 samples is the 0.05 s ramp at 48 kHz. The bounds allow for activity that is counted
    // only in whole 512-sample blocks.
    const int64_t ramp = 2400;
    EXPECT_GE (activeSamples, ramp + tail - 512);
    EXPECT_LE (activeSamples, ramp + tail + 1024);
}

TEST (EngineRoom, ASourceOnTheRightFeedsOnlyTheRightRoomAheadFeedsBothEqually)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    ASSERT_EQ (e->room().count(), 2);
    auto s = stillSettings (90.0f);
    s.room = 0.5f;
    render (*e, silence (2, 512), s, 512);
    // Room 0 is the left side (data set azimuth 90), room 1 the right.
    EXPECT_NEAR (e->room().currentGain (0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (e->room().currentGain (1), 1.0f, 1.0e-6f);

    e->reset();
    render (*e, silence (2, 512), stillSettings (0.0f), 512);
    // Straight ahead splits equally by power: both gains are cos 45° ≈ 0.7071.
    EXPECT_NEAR (e->room().currentGain (0), 0.70710678f, 1.0e-5f);
    EXPECT_NEAR (e->room().currentGain (1), 0.70710678f, 1.0e-5f);

    // Heard: after a short burst ends, the room keeps ringing for a while; without room it does not.
    double late[2] = {};
    for (float room : { 0.0f, 1.0f })
    {
        e->reset();
        auto r = stillSettings (90.0f);
        r.room = room;
        auto in = silence (2, 48000);
        auto burst = noise (2, 480, 0.5f, 32, true);
        in.copyFrom (0, 0, burst, 0, 0, 480);
        in.copyFrom (1, 0, burst, 1, 0, 480);
        const auto out = render (*e, in, r, 512);
        // Measures channel 1 from 2400 to 4800 samples, well after the 480-sample burst has ended.
        late[room > 0.0f ? 1 : 0] = energyDb (out.getReadPointer (1) + 2400, 2400);
    }
    EXPECT_GT (late[1], -60.0);
    // With room the late energy must be above -60 dB and at least 30 dB above the dry case.
    EXPECT_GT (late[1] - late[0], 30.0);
}

TEST (EngineFocus, HalfFocusWeighsPanAndBinauralAt0640Each)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    const auto in = noise (2, 9600, 0.05f, 41, true);
    auto at = [&] (float focus)
    {
        e->reset();
        auto s = stillSettings (30.0f);
        s.focus = focus;
        return render (*e, in, s, 512);
    };
    const auto plain = at (0.0f), binaural = at (1.0f), half = at (0.5f);
    // sin(π/4) / sqrt(1.22) = 0.7071 / 1.1045 ≈ 0.640, the weight each path gets at focus 0.5.
    const float w = std::sin (juce::MathConstants<float>::pi / 4.0f) / std::sqrt (1.22f);
    EXPECT_NEAR (w, 0.640f, 0.0005f);
    for (int ch = 0; ch < 2; ++ch)
    {
        float worst = 0.0f;
        for (int i = 0; i < 9600; ++i)
            worst = std::max (worst, std::abs (half.getSample (ch, i) - w * (plain.getSample (ch, i) + binaural.getSample (ch, i))));
        EXPECT_LT (worst, 1.0e-5f);
        // The plain path must carry signal, otherwise the weighted comparison would hold
        // trivially.
        EXPECT_GT (rms (plain.getReadPointer (ch), 9600), 0.001);
    }
}

TEST (EngineBypass, SwitchingCrossfadesLinearlyOverTwentyMilliseconds)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    // Mix 0 with +6 dB input: the processed signal is twice the delayed raw one, so the
    // output divided by the raw input reads the crossfade position directly.
    auto s = stillSettings();
    s.mix = 0.0f;
    // 20 × log10(2) dB is a gain of exactly 2.
    s.inputDb = 20.0f * std::log10 (2.0f);
    const float dc = 0.1f;
    auto in = silence (2, 9600);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (in.getWritePointer (ch), dc, 9600);
    // A full first block lets the level settle, and a constant input makes latency irrelevant to
    // the values read.
    auto first = in;
    e->process (first, s);
    const float processed = 2.0f * dc;
    EXPECT_NEAR (first.getSample (0, 9599), processed, 1.0e-5f);

    s.bypass = true;
    auto second = in;
    e->process (second, s);
    // 960 samples are 20 ms at 48 kHz. The weight a falls from 1 - 1/960 to 0 and then stays at 0
    // for the extra 100 samples checked.
    const int ramp = 960;
    for (int i = 0; i < ramp + 100; ++i)
    {
        const float a = std::max (0.0f, 1.0f - (float) (i + 1) / (float) ramp);
        EXPECT_NEAR (second.getSample (0, i), dc + a * (processed - dc), 2.0e-5f) << i;
    }
}

TEST (EngineRuns, LongHostBlocksAreCutIntoRunsWithTheOrbitAdvancingCorrectly)
{
    // Two engines with equal settings, one fed 8192-sample blocks and one fed 512-sample blocks.
    // They must agree within 1e-6 in every sample and in the final orbit angle.
    auto whole = preparedEngine (rate, 512);
    auto pieces = preparedEngine (rate, 512);
    REQUIRE_ENGINE (whole);
    auto s = stillSettings (20.0f);
    s.orbit = 2;
    s.sync = true;
    s.playing = true;
    s.bpm = 133.0;
    s.ppq = 7.25;
    s.room = 0.3f;
    const auto in = noise (2, 8192 * 3, 0.1f, 51);
    const auto a = render (*whole, in, s, 8192);
    const auto b = render (*pieces, in, s, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1.0e-6f) << ch << " " << i;
    EXPECT_NEAR (whole->motion().orbitAngle, pieces->motion().orbitAngle, 1.0e-9);
}

TEST (EngineOrbit, OverOneTurnTheLouderAndEarlierEarFollowsTheSource)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    auto s = stillSettings();
    s.orbit = 3; // 1 bar free-running: one turn in 2 s, clockwise from the front
    s.sync = false;
    const int n = 2 * 48000, window = 2400;
    const auto out = render (*e, noise (2, n + window, 0.1f, 61, true), s, 512);
    const int latency = e->latencySamples();
    for (int start = window; start + window <= n; start += window)
    {
        // Angle at the middle of the window, counting the latency of the rendered sound.
        const double angle = std::fmod (360.0 * (start + window / 2 - latency) / (2.0 * 48000.0), 360.0);
        const float* l = out.getReadPointer (0) + start;
        const float* r = out.getReadPointer (1) + start;
        const double ild = energyDb (r, window) - energyDb (l, window);
        const int lag = bestLag (l, r, window, 48); // negative: the right ear leads
        SCOPED_TRACE (testing::Message() << "angle " << angle << " ILD " << ild << " dB, lag " << lag);
        // Only windows well to the side are judged; windows near the front or back are skipped.
        if (angle > 45.0 && angle < 135.0)
        {
            EXPECT_GT (ild, 3.0);
            EXPECT_LT (lag, -10);
        }
        else if (angle > 225.0 && angle < 315.0)
        {
            EXPECT_LT (ild, -3.0);
            EXPECT_GT (lag, 10);
        }
    }
}

TEST (EngineSpeakers, CrossingToTheNextMeasuredDirectionFadesTheOldSpeakerThenFlushesForItsFilterLength)
{
    auto e = preparedEngine();
    REQUIRE_ENGINE (e);
    // The speakers play the time-aligned responses, which have lost their leading delay: shorter
    // than the 224 measured taps, so their tails ring out in fewer hops.
    const int speakerTaps = e->hrirBank().current->alignedMaxTaps;
    ASSERT_EQ (e->hrirBank().current->maxTaps, 224);
    ASSERT_LT (speakerTaps, 224);
    // Rounds up to whole 32-sample hops: for example, 200 taps need (200 + 31) / 32 = 7 hops.
    const int flushHops = (speakerTaps + 31) / 32;
    const int ahead = e->hrirBank().pick (0.0f, 0.0f).index[0];
    auto slotOf = [&] (int dir) -> const bnrl::SpeakerSlot*
    {
        for (int i = 0; i < e->speakers().count(); ++i)
            if (e->speakers().slot (i).dir == dir)
                return &e->speakers().slot (i);
        return nullptr;
    };

    // Held straight ahead, then moved 3 degrees right: the neighbouring measured direction.
    auto s = stillSettings (0.0f);
    auto noiseHop = noise (2, 32, 0.1f, 71);
    // Ten hops straight ahead settle the engine on the speaker for that direction.
    for (int i = 0; i < 10; ++i)
    {
        auto b = noiseHop;
        e->process (b, s);
    }
    s.direction = 3.0f;
    float lastGain = 1.0f;
    int fadedAt = -1, releasedAt = -1;
    for (int hop = 0; hop < 2000 && releasedAt < 0; ++hop) // the 50 ms glide takes some 430 hops
    {
        auto b = noiseHop;
        e->process (b, s);
        const auto* slot = slotOf (ahead);
        if (slot == nullptr)
        {
            releasedAt = hop;
            break;
        }
        // The ahead speaker must fade to 0, stay at 0 and be released exactly flushHops later, so
        // that its filter tail can ring out.
        if (fadedAt < 0 && slot->gain == 0.0f)
        {
            fadedAt = hop;
            EXPECT_GT (lastGain, 0.0f); // it reached 0 within a single hop's ramp
        }
        if (fadedAt >= 0)
        {
            EXPECT_EQ (slot->gain, 0.0f);
        }
        lastGain = slot->gain;
    }
    ASSERT_GE (fadedAt, 0);
    EXPECT_EQ (releasedAt - fadedAt, flushHops);
    // Afterwards only the new direction's speaker remains, at full gain.
    ASSERT_EQ (e->speakers().count(), 1);
    EXPECT_EQ (e->speakers().slot (0).gain, 1.0f);
}
