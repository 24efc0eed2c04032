#include "dsp/Room.h"

#include "dsp/HrirBank.h"

namespace bnrl
{
Room::Room (int roomCount)
{
    const int n = juce::jlimit (0, maxRooms, roomCount);
    for (int k = 0; k < n; ++k)
        convolvers.push_back (std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::Latency { 0 }, queue));
}

Room::~Room() = default;

void Room::prepare (const HrirBank& bank, double sampleRate, int maxBlock)
{
    const auto* set = bank.current.get();
    const int usable = set != nullptr ? juce::jmin (count(), (int) set->rooms.size()) : 0;
    for (int k = 0; k < count(); ++k)
    {
        auto& c = *convolvers[(size_t) k];
        if (k < usable)
            c.loadImpulseResponse (bank.roomImpulse (k), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                   juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        // Preparing runs the queued load here, so the response is in place before audio starts.
        c.prepare ({ sampleRate, (juce::uint32) maxBlock, 2 });
    }

    const int length = usable > 0 ? set->rooms.front().getNumSamples() : 0;
    roomTail = 2 * (int64_t) maxBlock + length + 64;

    sends.setSize (juce::jmax (1, count()), maxBlock);
    convIn.setSize (2, maxBlock);
    convOut.setSize (2, maxBlock);
    roomSum.setSize (2, maxBlock);
    reset();
}

void Room::reset() noexcept
{
    for (auto& c : convolvers)
        c->reset();
    roomActive = false;
    roomIdle = 0;
    gain.fill (0.0f);
    target.fill (0.0f);
    sends.clear();
    roomSum.clear();
}

void Room::process (int n, bool amountAboveZero) noexcept
{
    roomSum.clear (0, n);
    if (amountAboveZero)
    {
        roomActive = true;
        roomIdle = 0;
        convolve (n);
    }
    else if (roomActive)
    {
        roomIdle += n;
        if (roomIdle > roomTail)
        {
            for (auto& c : convolvers)
                c->reset();
            roomActive = false;
        }
        else
        {
            convolve (n);
        }
    }
}

void Room::convolve (int n) noexcept
{
    for (int k = 0; k < count(); ++k)
    {
        convIn.copyFrom (0, 0, sends, k, 0, n);
        convIn.copyFrom (1, 0, sends, k, 0, n);
        auto in = juce::dsp::AudioBlock<float> (convIn).getSubBlock (0, (size_t) n);
        auto out = juce::dsp::AudioBlock<float> (convOut).getSubBlock (0, (size_t) n);
        convolvers[(size_t) k]->process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
        roomSum.addFrom (0, 0, convOut, 0, 0, n);
        roomSum.addFrom (1, 0, convOut, 1, 0, n);
    }
}
} // namespace bnrl
