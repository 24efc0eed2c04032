#pragma once

#include <functional>
#include <juce_core/juce_core.h>
#include <memory>

// User preset files: the default folder, file-name rules, saving, a strict check with worded
// failures, and loading. Every failure comes back as an outcome, never as an exception.
class BNRLPresetFile
{
public:
    struct Outcome
    {
        bool ok = false;
        juce::String message; // one finished sentence for the user; empty on success
        juce::File file;      // save: the file written; check and load: the file given
    };

    static constexpr const char* extension = ".aurolenpreset";
    static constexpr juce::int64 largestFileBytes = 1048576;
    static constexpr const char* fallbackFileName = "My preset";

    static juce::File defaultFolder();
    static juce::File ensureDefaultFolder();
    static bool hasPresetExtension (const juce::File& file);
    static juce::File withExtension (const juce::File& file);
    static juce::String suggestedFileName (const juce::String& presetName);

    // Writes the given settings (null when they could not be read) as a preset named after the file.
    static Outcome save (std::unique_ptr<juce::XmlElement> settings, const juce::File& file);
    // On success, and when xmlOut is given, the parsed root element is handed over through it.
    static Outcome check (const juce::File& file, std::unique_ptr<juce::XmlElement>* xmlOut = nullptr);
    // Checks the file and hands its settings and preset name to `apply`, which says whether it
    // could use them.
    using Apply = std::function<bool (const juce::XmlElement& settings, const juce::String& presetName)>;
    static Outcome load (const juce::File& file, const Apply& apply);

private:
    static Outcome failed (const juce::File& file, const juce::String& message);
    static bool isComplete (const juce::XmlElement& root, const juce::String& text);
    static int countUsableSettings (const juce::XmlElement& root);
    static bool writeReplacing (const juce::XmlElement& xml, const juce::File& file);
};
