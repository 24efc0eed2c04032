/*
 * Builds the palette once, on the first call, as a function-local static.
 */
#include "kit/Palette.h"

namespace pyrel
{
const Palette& palette()
{
    static const Palette table;
    return table;
}
} // namespace pyrel
