// Stands in for the SOFA converter until it is built into the library: every file is refused.
#include "dsp/SofaHead.h"

namespace bnrl
{
SofaHead::Result SofaHead::convert (const void*, size_t, Equalisation, const void*, size_t)
{
    Result result;
    result.error = "This build cannot read SOFA files yet.";
    return result;
}
} // namespace bnrl
