/*
 * Prepares the bank at a rate, then fills a table with two raw coefficient pointers per direction
 * (left then right) and one length each. filters exposes that table, and isReady checks it covers
 * every direction.
 */
#include "dsp/EngineHead.h"

#include <algorithm>

namespace bnrl
{
EngineHead::EngineHead (HrirBank b, double rate) : bank (std::move (b))
{
    prepare (rate);
}

void EngineHead::prepare (double rate)
{
    bank.prepare (rate);
    // Cleared first, so a bank with no set leaves an empty table.
    taps.clear();
    lengths.clear();
    const auto* s = set();
    if (s == nullptr)
        return;

    // The direction count is the smallest of the three sizes, so a short set never indexes past
    // its end; isReady is then false.
    const auto directions = std::min ({ bank.dirs.size(), s->aligned.size() / 2, s->delays.size() / 2 });
    taps.reserve (2 * directions);
    lengths.reserve (directions);
    for (size_t d = 0; d < directions; ++d)
    {
        const auto& l = s->aligned[2 * d];
        const auto& r = s->aligned[2 * d + 1];
        taps.push_back (l->getRawCoefficients());
        taps.push_back (r->getRawCoefficients());
        // The shorter ear's order plus one, so both ears stay within their coefficients.
        lengths.push_back ((int) std::min (l->getFilterOrder(), r->getFilterOrder()) + 1);
    }
}

bool EngineHead::isReady() const noexcept
{
    return set() != nullptr && ! bank.dirs.empty() && lengths.size() == bank.dirs.size();
}
} // namespace bnrl
