#pragma once

#include "tools/aurolen-render/RenderOptions.h"
#include <juce_audio_processors/juce_audio_processors.h>

// Puts the processor into the state the command line asks for: a factory preset (as a host's
// program change) or a preset file, then the parameter texts on top.
class RenderSetup
{
public:
    // Index of the factory preset with this name, matched without regard to case, with or
    // without its category ("Left Ear" and "place / left ear" both find "Place / Left Ear");
    // -1 when there is none.
    static int findPreset (const juce::String& name);

    // Checks the preset name, every parameter text and the automation against the processor; an empty text when
    // all pass, else the sentence for the first that fails.
    static juce::String checkOptions (juce::AudioProcessor& processor, const RenderOptions& options);

    // Applies the preset or preset file and the parameter texts. Returns an empty text on
    // success, else the sentence to show; nothing is applied when a check fails.
    static juce::String apply (juce::AudioProcessor& processor, const RenderOptions& options);

    // Loads the head given with --hrtf (there and then, not in the background). Returns an empty
    // text when there is none or it loaded, else the sentence to show.
    static juce::String applyHead (juce::AudioProcessor& processor, const RenderOptions& options);

    static juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

private:
    static juce::String applyPresetFile (juce::AudioProcessor& processor, const juce::String& path);
};
