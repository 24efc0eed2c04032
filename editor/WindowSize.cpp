#include "editor/WindowSize.h"

#include <cmath>

namespace windowsize
{
juce::PropertiesFile::Options options (const juce::String& name)
{
    juce::PropertiesFile::Options o;
    o.applicationName = name;
#if JUCE_LINUX || JUCE_BSD
    // Where per-user settings belong on Linux, next to the standalone application's own.
    o.folderName = ".config/Orvane";
#else
    o.folderName = "Orvane";
#endif
    o.filenameSuffix = ".settings";
    o.osxLibrarySubFolder = "Application Support";
    o.millisecondsBeforeSaving = 0;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

float clampScale (float scale) { return juce::jlimit (0.75f, 2.0f, scale); }

juce::String text (float scale) { return juce::String (clampScale (scale), 4); }

float load (const juce::String& name)
{
    juce::PropertiesFile file (options (name));
    const double value = file.getDoubleValue ("windowScale", 1.0);
    if (! std::isfinite (value))
        return 1.0f;
    // A value that does not parse as a number reads as 0 and would clamp to 75 %.
    const auto raw = file.getValue ("windowScale").trim();
    if (raw.isNotEmpty() && ! raw.containsOnly ("0123456789.+-eE"))
        return 1.0f;
    return clampScale ((float) value);
}

void save (const juce::String& name, float scale)
{
    juce::PropertiesFile file (options (name));
    file.setValue ("windowScale", text (scale));
    file.saveIfNeeded();
}
} // namespace windowsize
