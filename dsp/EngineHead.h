#pragma once

#include "dsp/HrirBank.h"
#include "dsp/Speakers.h"

#include <vector>

namespace bnrl
{
// A head as the engine plays it: a bank prepared at one rate and the table of filters the
// speakers read from it. Built away from the audio thread; the engine swaps whole heads.
class EngineHead
{
public:
    EngineHead() = default;
    // Prepares the bank at the rate and builds the table (not for the audio thread).
    EngineHead (HrirBank bank, double rate);

    // (Re)prepares at the rate and points the table at the prepared set.
    void prepare (double rate);
    // A set is prepared and the table covers every direction of it.
    bool isReady() const noexcept;
    Speakers::Filters filters() const noexcept { return { taps.data(), lengths.data(), (int) lengths.size() }; }
    const HrirBank::RateSet* set() const noexcept { return bank.current.get(); }

    HrirBank bank;
    std::vector<const float*> taps; // 2d left, 2d + 1 right
    std::vector<int> lengths;
};
} // namespace bnrl
