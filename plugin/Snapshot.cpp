/*
 * Length and tag are checked first, so the loop only indexes within both vectors, and the first
 * differing value ends it.
 */
#include "plugin/Snapshot.h"

namespace bnrl
{
bool Snapshot::operator== (const Snapshot& other) const
{
    if (values.size() != other.values.size() || tag != other.tag)
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (! (values[i] == other.values[i]))
            return false;
    return true;
}
} // namespace bnrl
