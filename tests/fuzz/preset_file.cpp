// Feeds arbitrary bytes to the preset file check and load: neither may crash, a failure must come
// with a sentence and leave the processor untouched, and every parameter must stay finite and in range.
#include "fuzz/FuzzProcessor.h"
#include "presets/PresetFile.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzsupport::processor();
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("aurolen-fuzz-" + juce::String ((int) getpid()))
                                       .getChildFile ("Fuzz.aurolenpreset");
    if (! file.getParentDirectory().createDirectory())
        return 0;
    if (! file.replaceWithData (data, size))
        return 0;

    const auto before = processor.history.capture();
    const auto outcome = processor.loadUserPreset (file);
    if (outcome.ok == outcome.message.isNotEmpty())
        std::abort();
    if (! outcome.ok && processor.history.capture() != before)
        std::abort();

    fuzzsupport::abortUnlessSane (processor);

    // Keep the undo stack from growing over a long run.
    processor.history.clear();
    return 0;
}
