// Feeds arbitrary bytes to the processor's state restore: it must never crash, and every
// parameter must stay finite and in range afterwards.
#include "plugin/PluginProcessor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static BNRLProcessor processor;

    processor.setStateInformation (data, (int) size);

    for (auto* param : processor.getParameters())
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float live = processor.parameters.getRawParameterValue (r->getParameterID())->load();
        const auto& range = r->getNormalisableRange();
        if (! std::isfinite (live) || live < range.start || live > range.end)
            std::abort();
    }
    if (processor.getCurrentProgram() < 0 || processor.getCurrentProgram() >= processor.getNumPrograms())
        std::abort();

    // The state written back must be readable again.
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    processor.setStateInformation (again.getData(), (int) again.getSize());
    return 0;
}
