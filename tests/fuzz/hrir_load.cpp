// Feeds arbitrary bytes to the HRIR blob parser; a successful load must also survive
// preparation at a low rate and direction lookups.
#include "dsp/HrirBank.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    bnrl::HrirBank bank;
    if (! bank.load (data, size))
    {
        if (! bank.dirs.empty() || ! bank.rings.empty() || ! bank.rooms.empty())
            __builtin_trap(); // a refused blob must leave nothing behind
        return 0;
    }

    int total = 0;
    for (const auto& ring : bank.rings)
        total += ring.count;
    if (total != (int) bank.dirs.size())
        __builtin_trap();

    for (float azimuth : { -400.0f, 0.0f, 1.5f, 359.9f })
        for (float elevation : { -90.0f, 0.0f, 7.5f, 90.0f })
        {
            const auto pick = bank.pick (azimuth, elevation);
            for (int i = 0; i < pick.count; ++i)
                if (pick.index[(size_t) i] < 0 || pick.index[(size_t) i] >= (int) bank.dirs.size())
                    __builtin_trap();
        }

    // Small blobs only, to keep each run quick.
    const auto roomSamples = bank.rooms.size() * bank.rooms.front().left.size();
    if (bank.dirs.size() * (size_t) bank.taps <= 4096 && roomSamples <= 4096)
    {
        bank.prepare (12000.0);
        if (bank.current == nullptr || bank.current->firs.size() != 2 * bank.dirs.size())
            __builtin_trap();
        for (size_t r = 0; r < bank.rooms.size(); ++r)
            (void) bank.roomImpulse ((int) r);
    }
    return 0;
}
