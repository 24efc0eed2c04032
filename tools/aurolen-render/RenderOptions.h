#pragma once

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

// The command line of aurolen-render, parsed and checked for syntax. Parameter texts are kept
// as typed; RenderParameterText checks them against the processor's own parameters.
class RenderOptions
{
public:
    // Parses the arguments after the program name. On failure returns false and sets error to
    // one sentence for the user.
    bool parse (const juce::StringArray& args, juce::String& error);

    static juce::String usage();

    struct AutomationPoint
    {
        double seconds = 0.0;
        juce::String text; // a value in the parameter's own texts
    };

    // One --automate option: a parameter ID and its points in time order.
    struct AutomationLane
    {
        juce::String id;
        std::vector<AutomationPoint> points;
    };

    juce::String input, output;
    std::vector<std::pair<juce::String, juce::String>> parameterTexts; // parameter ID, text
    juce::String presetName;
    juce::String presetFile;
    std::vector<AutomationLane> automation;

    juce::String hrtfFile;       // a SOFA file to render through instead of the built-in head
    bool hrtfEqualised = true;   // diffuse-field equalised (--hrtf-eq diffuse) or not (none)

    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    bool playing = false;
    double startPpq = 0.0;

    int blockSize = 512;
    bool floatOutput = false;
    bool help = false;

    static constexpr int maxBlockSize = 65536;

private:
    bool takeOption (const juce::String& name, const juce::String* value, bool& usedValue, juce::String& error);
    bool takeAutomation (const juce::String& text, juce::String& error);
};
