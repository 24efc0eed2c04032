#pragma once

#include <juce_core/juce_core.h>

namespace pyrelkit
{
// The labels around a knob.
struct KnobTexts
{
    juce::String name;
    juce::String value;
    juce::String caption;
    juce::String minLegend;
    juce::String maxLegend;
};
} // namespace pyrelkit
