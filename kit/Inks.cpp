/*
 * Serves one ink table, built on first call and then shared.
 */
#include "kit/Inks.h"

namespace pyrelkit
{
const Inks& inks()
{
    static const Inks table;
    return table;
}
} // namespace pyrelkit
