#pragma once

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>
#include <utility>
#include <vector>

// The fifteen factory presets: the host's program list and the factory part of the preset menu.
class BNRLPresets
{
public:
    struct Preset
    {
        const char* name;
        std::vector<std::pair<const char*, float>> values; // parameter ID, real value
    };

    static const std::vector<Preset>& all();
    static juce::String categoryOf (const Preset& preset);
    static const std::vector<int>& menuOrder();
    static std::vector<int> menuOrder (const std::vector<Preset>& table);

    // Sets every ranged parameter but BYPASS to the preset's value or its default, touching
    // (and notifying the host of) only the parameters that change.
    static void apply (const Preset& preset, juce::AudioProcessorValueTreeState& parameters);

    // The same for any source of values: `realValueFor` gives a parameter's value in its own
    // units, or nothing to return it to its default.
    using ValueSource = std::function<std::optional<float> (const juce::String& parameterID)>;
    static void applyValues (juce::AudioProcessor& processor, const ValueSource& realValueFor);

    // A change made on the user's behalf: one begin/end gesture around a notifying set.
    static void setInGesture (juce::AudioProcessorParameter& parameter, float normalisedValue);
};
