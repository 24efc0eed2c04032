// Feeds arbitrary bytes to the preset file check and load: neither may crash, a failure must come
// with a sentence and leave the processor untouched, and every parameter must stay finite and in range.
#include "plugin/PluginProcessor.h"
#include "presets/PresetFile.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: at exit JUCE's own statics may already be gone.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new BNRLProcessor();
    juce::ignoreUnused (initialiser);
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("aurolen-fuzz-" + juce::String ((int) getpid()))
                                       .getChildFile ("Fuzz.aurolenpreset");
    if (! file.getParentDirectory().createDirectory())
        return 0;
    if (! file.replaceWithData (data, size))
        return 0;

    const auto before = processor.history.capture();
    const auto outcome = BNRLPresetFile::load (processor, file);
    if (outcome.ok == outcome.message.isNotEmpty())
        std::abort();
    if (! outcome.ok && processor.history.capture() != before)
        std::abort();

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

    // Keep the undo stack from growing over a long run.
    processor.history.clear();
    return 0;
}
