/*
 * Holds the fifteen factory presets and turns them into a menu order and parameter changes. `all`
 * builds the table once, on first call, and every later call returns that same table. `menuOrder`
 * puts the presets without a " / " category first, then each category's presets in the order the
 * categories first appear. `apply` looks each parameter ID up among the preset's pairs and hands
 * the result to `applyValues`. `applyValues` walks the processor's parameters, normalises each
 * value or falls back to the default, and sets only the parameters that differ, through
 * `setInGesture`.
 */
#include "presets/Presets.h"

#include <cmath>

const std::vector<BNRLPresets::Preset>& BNRLPresets::all()
{
    static const std::vector<Preset> table {
        { "Init", {} },
        { "Orbit / Slow Circle", { { "orbit", 6.0f } } },
        { "Orbit / Fast Spin", { { "orbit", 3.0f }, { "room", 0.15f } } },
        { "Orbit / Quarter Whirl", { { "orbit", 1.0f }, { "room", 0.1f } } },
        { "Orbit / High Orbit", { { "height", 45.0f } } },
        { "Orbit / Low Orbit", { { "height", -30.0f } } },
        { "Orbit / Distant Circle", { { "room", 0.7f } } },
        { "Place / Whisper Behind", { { "direction", 180.0f }, { "orbit", 0.0f }, { "room", 0.0f } } },
        { "Place / Overhead", { { "height", 90.0f }, { "orbit", 0.0f } } },
        { "Place / Side Stage", { { "direction", 70.0f }, { "orbit", 0.0f }, { "room", 0.4f } } },
        { "Place / Left Ear", { { "direction", -90.0f }, { "orbit", 0.0f }, { "room", 0.0f } } },
        { "Place / Right Ear", { { "direction", 90.0f }, { "orbit", 0.0f }, { "room", 0.0f } } },
        { "Place / Out Front", { { "orbit", 0.0f }, { "room", 0.35f } } },
        { "Speakers / Speaker Safe", { { "focus", 0.5f } } },
        { "Speakers / Plain Auto Pan", { { "focus", 0.0f }, { "orbit", 4.0f } } },
    };
    return table;
}

juce::String BNRLPresets::categoryOf (const Preset& preset)
{
    const juce::String name (preset.name);
    // For "Orbit / Fast Spin" the separator is at index 5, so the category is "Orbit"; "Init" has
    // no separator and gets an empty category.
    const int split = name.indexOf (" / ");
    return split < 0 ? juce::String() : name.substring (0, split);
}

std::vector<int> BNRLPresets::menuOrder (const std::vector<Preset>& table)
{
    std::vector<int> order;
    juce::StringArray categories;
    // The first pass places uncategorised presets at once and only collects category names; the
    // second pass fills in each category in turn. For this table that yields 0, then 1..6 (Orbit),
    // 7..12 (Place) and 13..14 (Speakers).
    for (int i = 0; i < (int) table.size(); ++i)
    {
        const auto category = categoryOf (table[(size_t) i]);
        if (category.isEmpty())
            order.push_back (i);
        else
            categories.addIfNotAlreadyThere (category);
    }
    for (const auto& category : categories)
        for (int i = 0; i < (int) table.size(); ++i)
            if (categoryOf (table[(size_t) i]) == category)
                order.push_back (i);
    return order;
}

const std::vector<int>& BNRLPresets::menuOrder()
{
    // Computed once from the static table, so the menu order and `all()` always agree.
    static const std::vector<int> order = menuOrder (all());
    return order;
}

void BNRLPresets::apply (const Preset& preset, juce::AudioProcessorValueTreeState& parameters)
{
    applyValues (parameters.processor, [&preset] (const juce::String& id)
    {
        std::optional<float> value; // a later pair for the same ID wins
        for (const auto& [pairID, pairValue] : preset.values)
            if (id == pairID)
                value = pairValue;
        return value;
    });
}

void BNRLPresets::applyValues (juce::AudioProcessor& processor, const ValueSource& realValueFor)
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Parameters that are not ranged cannot be converted from real units and are left alone;
        // bypass is never changed by a preset.
        if (ranged == nullptr || ranged->getParameterID() == "bypass")
            continue;
        const auto real = realValueFor (ranged->getParameterID());
        // A preset value is given in the parameter's own units and is normalised here; an ID the
        // source does not know gets the parameter's normalised default.
        const float target = real ? ranged->convertTo0to1 (*real) : ranged->getDefaultValue();
        // Parameters already at their target by this small tolerance get no gesture and no host
        // notification, so applying the same preset twice changes nothing the second time.
        if (std::abs (ranged->getValue() - target) > 1.0e-7f)
            setInGesture (*ranged, target);
    }
}

void BNRLPresets::setInGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
