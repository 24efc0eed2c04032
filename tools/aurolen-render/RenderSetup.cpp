/*
 * Validates and applies the processor state the command line asks for. checkOptions tests the
 * preset name, each parameter text and the automation without changing anything. apply runs those
 * checks again, then sets the factory program, then loads the preset file, then applies the
 * parameter texts, so the texts override the preset. applyHead is called separately and loads a
 * SOFA head, which only BNRLProcessor accepts.
 */
#include "tools/aurolen-render/RenderSetup.h"

#include "plugin/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"
#include "tools/aurolen-render/RenderAutomation.h"
#include "tools/aurolen-render/RenderParameterText.h"

int RenderSetup::findPreset (const juce::String& name)
{
    const auto wanted = name.trim();
    const auto& table = BNRLPresets::all();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const juce::String full (table[i].name);
        // When the name has no " / ", fromLastOccurrenceOf returns the whole name. "Place / Left
        // Ear" gives "Left Ear". The first match wins, so a shared short name finds the lower
        // index.
        const auto own = full.fromLastOccurrenceOf (" / ", false, false);
        if (wanted.equalsIgnoreCase (full) || wanted.equalsIgnoreCase (own))
            return (int) i;
    }
    return -1;
}

juce::RangedAudioParameter* RenderSetup::findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    // Returns the first ranged parameter with this ID; parameters that are not ranged are skipped.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

juce::String RenderSetup::checkOptions (juce::AudioProcessor& processor, const RenderOptions& options)
{
    if (options.presetName.isNotEmpty() && findPreset (options.presetName) < 0)
        return "There is no factory preset called \"" + options.presetName
               + "\"; run aurolen-render --help for the list.";
    for (const auto& [id, text] : options.parameterTexts)
    {
        auto* parameter = findParameter (processor, id);
        if (parameter == nullptr)
            return "The plug-in has no parameter \"" + id + "\".";
        if (auto problem = RenderParameterText::check (*parameter, text); problem.isNotEmpty())
            return problem;
    }
    // Reached only when every earlier check passed; the sentence returned is always from the first
    // check that fails.
    return RenderAutomation::check (processor, options.automation);
}

juce::String RenderSetup::apply (juce::AudioProcessor& processor, const RenderOptions& options)
{
    // Because of this, a failed check changes nothing. A preset file that fails to load is found
    // only after the program change has already been made.
    if (auto problem = checkOptions (processor, options); problem.isNotEmpty())
        return problem;

    if (options.presetName.isNotEmpty())
        processor.setCurrentProgram (findPreset (options.presetName));
    if (options.presetFile.isNotEmpty())
        if (auto problem = applyPresetFile (processor, options.presetFile); problem.isNotEmpty())
            return problem;

    for (const auto& [id, text] : options.parameterTexts)
    {
        // Never null here, since checkOptions found every ID; the gesture brackets the change as a
        // host would.
        auto* parameter = findParameter (processor, id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (RenderParameterText::normalisedValue (*parameter, text));
        parameter->endChangeGesture();
    }
    return {};
}

juce::String RenderSetup::applyHead (juce::AudioProcessor& processor, const RenderOptions& options)
{
    if (options.hrtfFile.isEmpty())
        return {};
    auto* aurolen = dynamic_cast<BNRLProcessor*> (&processor);
    if (aurolen == nullptr)
        return "A head can only be loaded into Gyrelle Aurolen.";
    // A relative path is resolved against the working directory; an absolute one is used as it
    // stands.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.hrtfFile);
    return aurolen->heads.loadFileNow (file, options.hrtfEqualised ? HeadLoader::Equalisation::diffuseField
                                                                   : HeadLoader::Equalisation::none);
}

juce::String RenderSetup::applyPresetFile (juce::AudioProcessor& processor, const juce::String& path)
{
    auto* aurolen = dynamic_cast<BNRLProcessor*> (&processor);
    if (aurolen == nullptr)
        return "Preset files can only be loaded into Gyrelle Aurolen.";
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto outcome = aurolen->loadUserPreset (file);
    return outcome.ok ? juce::String() : outcome.message;
}
