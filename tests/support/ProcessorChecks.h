#pragma once

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <gtest/gtest.h>

// Whatever a host did to it, the processor holds finite values in range and a real program.
inline void expectProcessorSane (BNRLProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float live = p.parameters.getRawParameterValue (r->getParameterID())->load();
        EXPECT_TRUE (std::isfinite (live)) << r->getParameterID();
        EXPECT_GE (live, r->getNormalisableRange().start) << r->getParameterID();
        EXPECT_LE (live, r->getNormalisableRange().end) << r->getParameterID();
    }
    EXPECT_GE (p.getCurrentProgram(), 0);
    EXPECT_LT (p.getCurrentProgram(), p.getNumPrograms());
}
