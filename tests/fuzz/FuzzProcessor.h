#pragma once

#include "plugin/PluginProcessor.h"

#include <cstdlib>

// What the processor fuzz targets share: one processor for the whole run, and the check that a
// fuzzed input left every parameter finite and in range and the program index valid.
namespace fuzzsupport
{
inline BNRLProcessor& processor()
{
    // Never destroyed: at exit JUCE's own statics may already be gone.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& instance = *new BNRLProcessor();
    juce::ignoreUnused (initialiser);
    return instance;
}

inline void abortUnlessSane (BNRLProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float live = p.parameters.getRawParameterValue (r->getParameterID())->load();
        const auto& range = r->getNormalisableRange();
        if (! std::isfinite (live) || live < range.start || live > range.end)
            std::abort();
    }
    if (p.getCurrentProgram() < 0 || p.getCurrentProgram() >= p.getNumPrograms())
        std::abort();
}
} // namespace fuzzsupport
