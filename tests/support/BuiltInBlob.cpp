#include "support/BuiltInBlob.h"

#include "dsp/HrirBank.h"

#include <juce_core/juce_core.h>

namespace bnrltest
{
Blob builtInBlob()
{
    static const juce::MemoryBlock bytes = []
    {
        juce::MemoryBlock block;
        juce::File (AUROLEN_SOURCE_DIR).getChildFile ("resources").getChildFile (bnrl::HrirBank::builtInResource).loadFileAsData (block);
        return block;
    }();
    return { bytes.isEmpty() ? nullptr : bytes.getData(), bytes.getSize() };
}
} // namespace bnrltest
