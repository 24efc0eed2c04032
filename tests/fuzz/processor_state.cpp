// Feeds arbitrary bytes to the processor's state restore: it must never crash, and every
// parameter must stay finite and in range afterwards.
#include "fuzz/FuzzProcessor.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzsupport::processor();
    processor.setStateInformation (data, (int) size);
    fuzzsupport::abortUnlessSane (processor);

    // The state written back must be readable again.
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    processor.setStateInformation (again.getData(), (int) again.getSize());
    fuzzsupport::abortUnlessSane (processor);
    return 0;
}
