// Heads converted from measurements into the bank's format: the KEMAR measurements the built-in
// set was made from must come out as the built-in blob, the equalisation choice must change only
// the colour, a set measured on a scattered grid must sound like the same head measured on rings,
// and every result must load and keep the plug-in's latency.
#include "dsp/HeadConverter.h"
#include "dsp/HrirBank.h"
#include "dsp/MeasuredSet.h"
#include "dsp/SofaHead.h"
#include "hrtf/KemarMeasurements.h"
#include "support/BuiltInBlob.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

using bnrl::SofaHead;
using bnrl::SofaReader;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int rightSide = 90;   // index of azimuth 270 (the right) on the horizontal ring
constexpr int straightAhead = 0;

// The built-in blob's bytes go along with every conversion; ADamagedBuiltInBlobIsRefused shows
// that conversion fails when they are cut short.
SofaHead::Result converted (const SofaReader::Measurements& m, SofaHead::Equalisation eq)
{
    const auto blob = bnrltest::builtInBlob();
    return SofaHead::convert (m, eq, blob.data, blob.size);
}

// Both statics are built on the first call, whichever eq is asked for, and are then shared by
// every test in the binary. Tests call BNRL_NEEDS_KEMAR first, so they only reach this when the
// file was read.
const SofaHead::Result& kemarHead (SofaHead::Equalisation eq)
{
    static const auto diffuse = converted (bnrltest::kemarMeasurements(), SofaHead::Equalisation::diffuseField);
    static const auto none = converted (bnrltest::kemarMeasurements(), SofaHead::Equalisation::none);
    return eq == SofaHead::Equalisation::none ? none : diffuse;
}

// The KEMAR head on a spiral of directions that share no elevation (so no rings), from the
// lowest measured height up, as a head measured on such a grid would come.
const SofaHead::Result& spiralHead()
{
    // 600 points at 44.1 kHz, so the conversion must interpolate between scattered directions and
    // also change the rate.
    static const auto head = converted (bnrltest::kemarOnSpiral (600, 44100.0), SofaHead::Equalisation::diffuseField);
    return head;
}

// EXPECT rather than ASSERT: a failed load is recorded, but the bank is still returned and the
// test carries on.
bnrl::HrirBank loaded (const SofaHead::Result& head)
{
    bnrl::HrirBank bank;
    EXPECT_TRUE (bank.load (head.blob.data(), head.blob.size()));
    return bank;
}

struct Ears
{
    std::vector<double> left, right;
};

// A direction of the horizontal ring as the bank will play it (gain applied).
Ears horizontal (const bnrl::HrirBank& bank, int index)
{
    // Finds the ring at exactly elevation 0; if several match, the last one wins. If none matches,
    // first stays 0 and index counts from the bank's first direction. index must lie inside the
    // bank's directions.
    int first = 0;
    for (const auto& ring : bank.rings)
        if (ring.elevation == 0.0f)
            first = ring.first;
    const auto& d = bank.dirs[(size_t) (first + index)];
    Ears e;
    for (size_t n = 0; n < d.left.size(); ++n)
    {
        // The bank keeps a gain apart from its taps, so it is folded in here to compare what is
        // actually played.
        e.left.push_back ((double) d.left[n] * d.gain);
        e.right.push_back ((double) d.right[n] * d.gain);
    }
    return e;
}

std::vector<double> bands (const std::vector<double>& x)
{
    // Reads the taps as 48 kHz samples, which is how the bank's directions are compared throughout
    // this file.
    return bnrl::Signal::thirdOctaveLevels (x, 48000.0, 400.0, 16000.0);
}

double energyDb (const std::vector<double>& x)
{
    // The tiny offset keeps the logarithm finite: a silent response gives -300 dB instead of minus
    // infinity.
    return 10.0 * std::log10 (bnrl::Signal::energy (x) + 1.0e-30);
}

// Largest band difference once the mean difference (a level) is taken out.
double colourDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    // Example: if a is b plus 3 dB in every band, the mean is 3 and the result is 0. With 10 bands
    // and one of them 8 dB off, the mean is 0.8 and the result is 7.2. Both signals must give the
    // same number of bands.
    const auto la = bands (a), lb = bands (b);
    double mean = 0.0;
    for (size_t k = 0; k < la.size(); ++k)
        mean += (la[k] - lb[k]) / (double) la.size();
    double worst = 0.0;
    for (size_t k = 0; k < la.size(); ++k)
        worst = std::max (worst, std::abs (la[k] - lb[k] - mean));
    return worst;
}

TEST (SofaHead, TheKemarMeasurementsBecomeTheBuiltInBlob)
{
    BNRL_NEEDS_KEMAR();
    const auto& head = kemarHead (SofaHead::Equalisation::diffuseField);
    ASSERT_TRUE (head.ok()) << head.error;
    const auto builtIn = bnrltest::builtInBlob();
    // Sizes are asserted first so that the byte loop below cannot read past head.blob.
    ASSERT_EQ (head.blob.size(), builtIn.size);
    size_t differing = 0;
    for (size_t i = 0; i < builtIn.size; ++i)
        differing += head.blob[i] != static_cast<const uint8_t*> (builtIn.data)[i] ? 1u : 0u;
    EXPECT_EQ (differing, 0u);
    EXPECT_EQ (head.name, bnrltest::kemarMeasurements().name);
}

TEST (SofaHead, WithoutEqualisationTheHeadKeepsTheMeasuredColour)
{
    BNRL_NEEDS_KEMAR();
    const auto& kemar = bnrltest::kemarMeasurements();
    // Exact comparison finds the measured front direction; if there are duplicates, the last one
    // is used.
    const SofaReader::Response* front = nullptr;
    for (const auto& r : kemar.responses)
        if (r.azimuth == 0.0 && r.elevation == 0.0)
            front = &r;
    ASSERT_NE (front, nullptr);
    // The measured left ear is resampled to 48 kHz so that its bands line up with the bank's. The
    // call takes a list of channels, and front() picks out the only one.
    const auto measured = bnrl::Signal::resampled ({ front->left }, kemar.rate, 48000.0).front();

    const auto plain = horizontal (loaded (kemarHead (SofaHead::Equalisation::none)), straightAhead);
    const auto equalised = horizontal (loaded (kemarHead (SofaHead::Equalisation::diffuseField)), straightAhead);
    // The measured colour (the loudspeaker's strong peak at 2 kHz among it) survives untouched...
    EXPECT_LT (colourDifference (plain.left, measured), 1.0);
    // ...and the equaliser takes it out: the bands differ by several dB.
    EXPECT_GT (colourDifference (equalised.left, measured), 6.0);
    // Comparing against the unequalised head as well shows that the change comes from the
    // equaliser, not from the conversion alone.
    EXPECT_GT (colourDifference (equalised.left, plain.left), 6.0);
}

TEST (SofaHead, BothEqualisationsGiveTheFrontPairTheBuiltInLoudness)
{
    BNRL_NEEDS_KEMAR();
    const auto builtIn = bnrltest::builtInBlob();
    bnrl::HrirBank reference;
    ASSERT_TRUE (reference.load (builtIn.data, builtIn.size));
    const auto ref = horizontal (reference, straightAhead);
    for (auto eq : { SofaHead::Equalisation::diffuseField, SofaHead::Equalisation::none })
    {
        const auto front = horizontal (loaded (kemarHead (eq)), straightAhead);
        // The two ears' levels are added in dB, so the check is on the product of their energies,
        // within 0.2 dB of the built-in pair.
        EXPECT_NEAR (energyDb (front.left) + energyDb (front.right), energyDb (ref.left) + energyDb (ref.right), 0.2);
    }
}

TEST (SofaHead, AScatteredGridIsBlendedFromItsNearestMeasurements)
{
    BNRL_NEEDS_KEMAR();
    const auto& spiral = spiralHead();
    ASSERT_TRUE (spiral.ok()) << spiral.error;
    const auto scattered = loaded (spiral);
    const auto rings = loaded (kemarHead (SofaHead::Equalisation::diffuseField));

    // The right side sounds from the right: earlier and louder there.
    const auto side = horizontal (scattered, rightSide);
    // The right ear must be more than 10 dB louder, and its onset at least 10 samples earlier.
    EXPECT_GT (energyDb (side.right) - energyDb (side.left), 10.0);
    EXPECT_LT (bnrl::Signal::onset (side.right, 0.1) + 10.0, bnrl::Signal::onset (side.left, 0.1));

    // Every direction's colour stays within a few dB of the same head measured on rings.
    double sum = 0.0, worst = 0.0;
    int count = 0, off = 0;
    // Both banks are indexed by the same d, which relies on the converter giving the spiral head
    // the same direction layout as the head measured on rings.
    for (size_t d = 0; d < rings.dirs.size(); ++d)
        for (int ear = 0; ear < 2; ++ear)
        {
            const auto& a = ear == 0 ? rings.dirs[d].left : rings.dirs[d].right;
            const auto& b = ear == 0 ? scattered.dirs[d].left : scattered.dirs[d].right;
            std::vector<double> x, y;
            for (size_t n = 0; n < a.size(); ++n)
            {
                x.push_back (a[n] * rings.dirs[d].gain);
                y.push_back (b[n] * scattered.dirs[d].gain);
            }
            // A narrower span than bands() uses: 500 Hz to 12.5 kHz.
            const auto lx = bnrl::Signal::thirdOctaveLevels (x, 48000.0, 500.0, 12500.0);
            const auto ly = bnrl::Signal::thirdOctaveLevels (y, 48000.0, 500.0, 12500.0);
            double earWorst = 0.0;
            for (size_t k = 0; k < lx.size(); ++k)
            {
                const auto e = std::abs (lx[k] - ly[k]);
                sum += e;
                ++count;
                earWorst = std::max (earWorst, e);
            }
            worst = std::max (worst, earWorst);
            // off counts ears with at least one band more than 6 dB away, not bands.
            off += earWorst > 6.0 ? 1 : 0;
        }
    // With no directions, count is 0, mean becomes NaN, and the check below fails.
    const auto mean = sum / count;
    // Printed only so the numbers can be seen; the result rests on the checks below.
    std::printf ("scattered against rings: mean %.2f dB, worst %.1f dB, %d of %zu ears with a band over 6 dB\n", mean,
                 worst, off, 2 * rings.dirs.size());
    EXPECT_LT (mean, 1.5);
    // The limit is a tenth of the directions, and so a twentieth of the ears: with 1000
    // directions, fewer than 100 of 2000 ears may stray.
    EXPECT_LT (off, (int) rings.dirs.size() / 10);
}

TEST (SofaHead, EveryHeadLoadsAndKeepsTheLatencyAtEveryRate)
{
    BNRL_NEEDS_KEMAR();
    const auto builtIn = bnrltest::builtInBlob();
    bnrl::HrirBank reference;
    ASSERT_TRUE (reference.load (builtIn.data, builtIn.size));
    const std::vector<const SofaHead::Result*> heads { &kemarHead (SofaHead::Equalisation::diffuseField),
                                                       &kemarHead (SofaHead::Equalisation::none), &spiralHead() };
    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        // The built-in bank prepared at the same rate gives the onset and room count that every
        // converted head must match in samples.
        reference.prepare (rate);
        ASSERT_NE (reference.current, nullptr);
        for (const auto* head : heads)
        {
            auto bank = loaded (*head);
            bank.prepare (rate);
            ASSERT_NE (bank.current, nullptr);
            EXPECT_EQ (bank.current->onset, reference.current->onset) << rate;
            EXPECT_EQ (bank.current->rooms.size(), reference.current->rooms.size());
        }
    }
}

// Mean and worst difference of the 1/3-octave bands (500 Hz to 12.5 kHz) of two banks, over
// every direction and ear.
std::pair<double, double> bandDifference (const bnrl::HrirBank& a, const bnrl::HrirBank& b)
{
    // Every band of every ear counts equally in the mean. With no directions, count is 0 and the
    // mean is NaN.
    double sum = 0.0, worst = 0.0;
    int count = 0;
    for (size_t d = 0; d < a.dirs.size(); ++d)
        for (int ear = 0; ear < 2; ++ear)
        {
            std::vector<double> x, y;
            const auto& ta = ear == 0 ? a.dirs[d].left : a.dirs[d].right;
            const auto& tb = ear == 0 ? b.dirs[d].left : b.dirs[d].right;
            for (size_t n = 0; n < ta.size(); ++n)
            {
                x.push_back (ta[n] * a.dirs[d].gain);
                y.push_back (tb[n] * b.dirs[d].gain);
            }
            const auto lx = bnrl::Signal::thirdOctaveLevels (x, 48000.0, 500.0, 12500.0);
            const auto ly = bnrl::Signal::thirdOctaveLevels (y, 48000.0, 500.0, 12500.0);
            for (size_t k = 0; k < lx.size(); ++k)
            {
                sum += std::abs (lx[k] - ly[k]);
                worst = std::max (worst, std::abs (lx[k] - ly[k]));
                ++count;
            }
        }
    return { sum / count, worst };
}

TEST (SofaHead, LongResponsesAreCutAfterTheirSoundAndShortOnesPadded)
{
    BNRL_NEEDS_KEMAR();
    const auto reference = loaded (kemarHead (SofaHead::Equalisation::diffuseField));

    // Half a second per response, most of it silence before and after the sound.
    auto longer = bnrltest::kemarMeasurements();
    for (auto& r : longer.responses)
        for (auto* ear : { &r.left, &r.right })
        {
            ear->insert (ear->begin(), 300, 0.0);
            ear->resize (22050, 0.0);
        }
    bnrl::MeasuredSet cut;
    cut.load (longer, 48000.0);
    const auto& kept = cut.responses();
    ASSERT_EQ (kept.size(), longer.responses.size());
    // 0.015 × 48000 = 720 samples: the cut response must end well before the added silence.
    EXPECT_LT (kept.front().left.size(), (size_t) (0.015 * 48000.0)) << "cut after the sound";
    double keptEnergy = 0.0, allEnergy = 0.0;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        keptEnergy += bnrl::Signal::energy (kept[i].left) + bnrl::Signal::energy (kept[i].right);
        allEnergy += bnrl::Signal::energy (longer.responses[i].left) + bnrl::Signal::energy (longer.responses[i].right);
    }
    // All of the sound is kept (more samples a second carry proportionally more energy).
    EXPECT_NEAR (keptEnergy / allEnergy, 48000.0 / longer.rate, 0.02);

    const auto longHead = converted (longer, SofaHead::Equalisation::diffuseField);
    ASSERT_TRUE (longHead.ok()) << longHead.error;
    const auto [longMean, longWorst] = bandDifference (reference, loaded (longHead));
    EXPECT_LT (longMean, 0.3);
    EXPECT_LT (longWorst, 6.0);

    // 2 ms per response: the head is coarser but whole, and in time.
    auto shorter = bnrltest::kemarMeasurements();
    for (auto& r : shorter.responses)
    {
        // 96 samples at 44.1 kHz is about 2.2 ms, which is shorter than most responses.
        r.left.resize (96);
        r.right.resize (96);
    }
    const auto shortHead = converted (shorter, SofaHead::Equalisation::diffuseField);
    ASSERT_TRUE (shortHead.ok()) << shortHead.error;
    const auto shortBank = loaded (shortHead);
    const auto side = horizontal (shortBank, rightSide);
    EXPECT_GT (energyDb (side.right) - energyDb (side.left), 10.0);
    EXPECT_LT (bnrl::Signal::onset (side.right, 0.1) + 10.0, bnrl::Signal::onset (side.left, 0.1));
    // A looser bound than the long head's 0.3 dB, because the cut loses detail.
    EXPECT_LT (bandDifference (reference, shortBank).first, 3.0);

    for (const auto* head : { &longHead, &shortHead })
    {
        auto bank = loaded (*head);
        bank.prepare (48000.0);
        ASSERT_NE (bank.current, nullptr);
        // Whatever the input length, the bank's onset lands on the converter's fixed front peak
        // tap.
        EXPECT_EQ (bank.current->onset, bnrl::HeadConverter::frontPeakTap);
    }
}

// A head whose front pair has two lobes of nearly equal height: quantised, the earlier may come
// out as high as the later, true peak, which must not move the latency.
SofaReader::Measurements twoLobedHead (double secondLobe)
{
    // Rings every 10 degrees from -40 to 80 with 36 directions each, plus one at the top: 13 × 36
    // + 1 = 469 responses.
    SofaReader::Measurements m;
    m.rate = 48000.0;
    m.name = "two lobes";
    for (int e = -40; e <= 90; e += 10)
    {
        const auto count = e == 90 ? 1 : 36;
        for (int i = 0; i < count; ++i)
        {
            SofaReader::Response r;
            r.azimuth = i * 360.0 / count;
            r.elevation = e;
            // At azimuth 90 on the horizontal ring, lateral is +1.
            const auto lateral = std::sin (r.azimuth * pi / 180.0) * std::cos (e * pi / 180.0); // +1 is the left
            r.left.assign (256, 0.0);
            r.right.assign (256, 0.0);
            // For lateral +1, the left peak is at 28 and the right at 52, with heights 1.3 and
            // 0.7. The second lobes, 6 taps later, stay far inside the 256 samples.
            const auto leftAt = (size_t) std::lround (40.0 - 12.0 * lateral);
            const auto rightAt = (size_t) std::lround (40.0 + 12.0 * lateral);
            r.left[leftAt] = 1.0 + 0.3 * lateral;
            r.left[leftAt + 6] = secondLobe * (1.0 + 0.3 * lateral);
            r.right[rightAt] = 1.0 - 0.3 * lateral;
            r.right[rightAt + 6] = secondLobe * (1.0 - 0.3 * lateral);
            m.responses.push_back (std::move (r));
        }
    }
    return m;
}

TEST (SofaHead, AFrontPairOfTwoNearlyEqualLobesKeepsTheLatency)
{
    // Just below, just above, and a little above 1, so that the later lobe wins, ties, or loses
    // only after quantisation.
    for (auto second : { 0.99999, 1.0 + 1.0e-7, 1.00001 })
    {
        const auto head = converted (twoLobedHead (second), SofaHead::Equalisation::none);
        ASSERT_TRUE (head.ok()) << head.error;
        auto bank = loaded (head);
        bank.prepare (48000.0);
        ASSERT_NE (bank.current, nullptr);
        EXPECT_EQ (bank.current->onset, bnrl::HeadConverter::frontPeakTap) << second;
        // A second conversion of the same input must give an identical blob.
        const auto again = converted (twoLobedHead (second), SofaHead::Equalisation::none);
        EXPECT_EQ (again.blob, head.blob) << "conversion is not repeatable";
    }
}

// what names the case and becomes the test's name; spoil turns good measurements into the case
// being refused.
struct Refusal
{
    const char* what;
    void (*spoil) (SofaReader::Measurements&);
};

class RefusedMeasurements : public testing::TestWithParam<Refusal>
{
};

TEST_P (RefusedMeasurements, AreRefusedWithOneSentence)
{
    auto m = twoLobedHead (0.5);
    // The unspoilt head must convert, so that any refusal below comes from the spoil alone.
    ASSERT_TRUE (converted (m, SofaHead::Equalisation::none).ok());
    GetParam().spoil (m);
    const auto head = converted (m, SofaHead::Equalisation::none);
    EXPECT_FALSE (head.ok());
    EXPECT_TRUE (head.blob.empty());
    ASSERT_FALSE (head.error.empty());
    // A single sentence on a single line: it ends in a full stop and holds no line break.
    EXPECT_EQ (head.error.back(), '.');
    EXPECT_EQ (head.error.find ('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P (
    SofaHead, RefusedMeasurements,
    testing::Values (
        Refusal { "few directions", [] (SofaReader::Measurements& m) { m.responses.resize (49); } },
        Refusal { "no horizontal plane",
                  [] (SofaReader::Measurements& m)
                  {
                      // Lifts every lower direction to 30 degrees, so nothing is left on the
                      // horizontal plane or below it.
                      for (auto& r : m.responses)
                          r.elevation = std::max (r.elevation, 30.0);
                  } },
        Refusal { "only the front half",
                  [] (SofaReader::Measurements& m)
                  {
                      // Keeps azimuths from 0 to 90 and from 270 up, which is the front half.
                      std::vector<SofaReader::Response> kept;
                      for (auto& r : m.responses)
                          if (r.azimuth <= 90.0 || r.azimuth >= 270.0)
                              kept.push_back (r);
                      m.responses = kept;
                  } },
        Refusal { "not a number", [] (SofaReader::Measurements& m)
                  { m.responses[7].right[3] = std::numeric_limits<double>::quiet_NaN(); } },
        Refusal { "infinite", [] (SofaReader::Measurements& m)
                  { m.responses[9].left[30] = std::numeric_limits<double>::infinity(); } },
        Refusal { "rate too low", [] (SofaReader::Measurements& m) { m.rate = 4000.0; } },
        Refusal { "rate too high", [] (SofaReader::Measurements& m) { m.rate = 768000.0; } },
        Refusal { "uneven lengths", [] (SofaReader::Measurements& m) { m.responses[3].left.resize (100); } },
        Refusal { "silent", [] (SofaReader::Measurements& m)
                  {
                      // Every sample of every ear is zeroed, while lengths and positions are kept.
                      for (auto& r : m.responses)
                          std::fill (r.left.begin(), r.left.end(), 0.0), std::fill (r.right.begin(), r.right.end(), 0.0);
                  } }),
    [] (const testing::TestParamInfo<Refusal>& param)
    {
        // Test names may hold only letters and digits, so "few directions" becomes
        // "fewdirections".
        std::string name;
        for (const char* c = param.param.what; *c != 0; ++c)
            if (std::isalnum ((unsigned char) *c))
                name += *c;
        return name;
    });

std::vector<char> fileBytes (const std::string& name)
{
    // A missing fixture gives no bytes, and callers assert against that.
    std::ifstream file (std::string (AUROLEN_SOURCE_DIR) + "/tests/hrtf/fixtures/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

class AcceptedFile : public testing::TestWithParam<const char*>
{
};

// Every kind of file the reader accepts (rates, cartesian positions, delays kept apart, swapped
// receivers, several distances, a grid without rings) becomes a head that hears the right side
// on the right: earlier and louder there.
TEST_P (AcceptedFile, BecomesAHeadThatHearsTheRightOnTheRight)
{
    const auto bytes = fileBytes (GetParam());
    ASSERT_FALSE (bytes.empty());
    const auto blob = bnrltest::builtInBlob();
    for (auto eq : { SofaHead::Equalisation::diffuseField, SofaHead::Equalisation::none })
    {
        const auto head = SofaHead::convert (bytes.data(), bytes.size(), eq, blob.data, blob.size);
        ASSERT_TRUE (head.ok()) << head.error;
        EXPECT_FALSE (head.name.empty());
        auto bank = loaded (head);
        const auto side = horizontal (bank, rightSide);
        // Looser than the KEMAR tests (3 dB, 5 samples), since the synthetic fixtures differ in
        // how far apart the ears are.
        EXPECT_GT (energyDb (side.right) - energyDb (side.left), 3.0);
        EXPECT_LT (bnrl::Signal::onset (side.right, 0.1) + 5.0, bnrl::Signal::onset (side.left, 0.1));
        const auto front = horizontal (bank, straightAhead);
        // Straight ahead, the two ears must be within 1 dB of each other.
        EXPECT_NEAR (energyDb (front.left), energyDb (front.right), 1.0);
        bank.prepare (44100.0);
        ASSERT_NE (bank.current, nullptr);
        // 83 × 44100 / 48000 ≈ 76.3, so 76 taps at 44.1 kHz.
        EXPECT_EQ (bank.current->onset, 76); // 83 taps at 48 kHz
    }
}

INSTANTIATE_TEST_SUITE_P (SofaHead, AcceptedFile,
                          testing::Values ("rings-44k.sofa", "rings-96k.sofa", "rings-44k-cartesian.sofa",
                                           "rings-44k-delay.sofa", "rings-44k-shared-delay.sofa",
                                           "rings-44k-swapped.sofa", "distances-44k.sofa", "spiral-48k.sofa"),
                          [] (const testing::TestParamInfo<const char*>& param)
                          {
                              // Stops at the extension, so "rings-44k.sofa" becomes "rings44k".
                              std::string name;
                              for (const char* c = param.param; *c != 0 && *c != '.'; ++c)
                                  if (std::isalnum ((unsigned char) *c))
                                      name += *c;
                              return name;
                          });

TEST (SofaHead, AFileTheReaderRefusesIsRefusedWithItsSentence)
{
    const auto bytes = fileBytes ("bad-nan-sample.sofa");
    ASSERT_FALSE (bytes.empty());
    const auto blob = bnrltest::builtInBlob();
    const auto head = SofaHead::convert (bytes.data(), bytes.size(), SofaHead::Equalisation::diffuseField, blob.data,
                                         blob.size);
    // The reader's own sentence is passed on; only its presence is checked here.
    EXPECT_FALSE (head.ok());
    EXPECT_FALSE (head.error.empty());
}

TEST (SofaHead, ADamagedBuiltInBlobIsRefused)
{
    const auto blob = bnrltest::builtInBlob();
    // An empty blob, a 20-byte stub and half the blob must each make a good head fail to convert.
    for (size_t size : { (size_t) 0, (size_t) 20, blob.size / 2 })
        EXPECT_FALSE (SofaHead::convert (twoLobedHead (0.5), SofaHead::Equalisation::none, blob.data, size).ok())
            << size;
}
} // namespace
