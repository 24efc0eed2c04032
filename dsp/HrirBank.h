#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bnrl
{
// The measured head-related impulse responses: parsed from the built-in blob, resampled per
// host rate into shared FIR coefficient sets, and looked up by direction.
// Angles here use the data set's convention: azimuth counter-clockwise (90 = left, 270 = right),
// elevation positive up.
class HrirBank
{
public:
    // File name of the built-in blob in the embedded resources.
    static constexpr const char* builtInResource = "mit-kemar-48k.bin";
    static constexpr double dataRate = 48000.0;

    struct Ring
    {
        float elevation = 0.0f;
        int count = 0;
        int first = 0;
    };

    struct Dir
    {
        float azimuth = 0.0f;
        float elevation = 0.0f;
        float gain = 1.0f; // applied by prepare, not yet in left/right
        std::vector<float> left, right;
    };

    struct Room
    {
        float azimuth = 0.0f;
        float gain = 1.0f; // applied by prepare, not yet in left/right
        std::vector<float> left, right;
    };

    // Everything the engine needs at one sample rate. Immutable once published.
    struct RateSet
    {
        double rate = 0.0;
        int maxTaps = 0; // longest direction filter
        int onset = 0;   // latency: main peak of the straight-ahead pair at this rate
        std::vector<juce::dsp::FIR::Coefficients<float>::Ptr> firs; // 2d left, 2d + 1 right
        std::vector<juce::AudioBuffer<float>> rooms;                // 2 channels each, gain applied

        // The same responses split into a delay per ear and a time-aligned response: firs[i] is
        // aligned[i] delayed by delays[i] samples (fractional). Every aligned response arrives at
        // the same tap, so responses of neighbouring directions blend without comb filtering;
        // both ears of a direction have the same length, shorter than the measured one.
        std::vector<juce::dsp::FIR::Coefficients<float>::Ptr> aligned; // 2d left, 2d + 1 right
        std::vector<float> delays;                                     // 2d left, 2d + 1 right
        int alignedMaxTaps = 0;
        float maxDelay = 0.0f;
    };

    // Tap (at 48 kHz) where every aligned response arrives: room for the rise before the arrival.
    static constexpr double alignedArrival = 12.0;
    // Shortest delay an aligned response may be given (the delay line's own reach).
    static constexpr double shortestDelay = 11.0;

    struct Pick
    {
        int count = 0;
        std::array<int, 4> index {};
        std::array<float, 4> weight {};
    };

    // Parses a blob, replacing what the bank held. On failure the bank is left empty.
    bool load (const void* data, size_t size);

    // Makes `current` a set for the rate, from the process-wide cache or newly built.
    // Preparation thread only; does nothing for rate <= 0 or an empty bank. A rate above
    // highestRate leaves no set at all: building one would only allocate without end.
    static constexpr double highestRate = 384000.0;
    void prepare (double rate);

    // Up to four measured neighbours with bilinear weights (elevation x azimuth).
    Pick pick (float azimuth, float elevation) const;

    // Copy of a prepared room impulse; a set must be current and index below its room count.
    juce::AudioBuffer<float> roomImpulse (int index) const;

    std::vector<Ring> rings;
    std::vector<Dir> dirs;
    std::vector<Room> rooms;
    int taps = 0;
    std::shared_ptr<const RateSet> current;

private:
    void clear();

    // Fingerprint of the loaded blob: prepared sets are shared only between banks holding the same data.
    uint64_t dataId = 0;
};
} // namespace bnrl
