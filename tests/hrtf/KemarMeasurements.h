#pragma once

#include "dsp/SofaReader.h"

namespace bnrltest
{
// The MIT KEMAR measurements Debian ships in SOFA form (the built-in head's source), read
// through the plug-in's own reader; empty where the file is not installed.
const bnrl::SofaReader::Measurements& kemarMeasurements();

// The same head on a spiral of `count` directions from the lowest measured height to the top,
// no two at one elevation, at the given rate: a head measured on a grid without rings.
bnrl::SofaReader::Measurements kemarOnSpiral (int count, double rate);
} // namespace bnrltest

// Tests that need the KEMAR file skip where it is not installed.
#define BNRL_NEEDS_KEMAR()                                                 \
    if (bnrltest::kemarMeasurements().responses.empty())                    \
    GTEST_SKIP() << "the KEMAR SOFA file is not installed"
