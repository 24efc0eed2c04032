#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// A new folder in the temporary folder, claimed for this process alone. Test programs run side by
// side, and a name that was merely free when looked at can be handed to two of them at once.
inline juce::File makeUniqueTempFolder (const juce::String& prefix)
{
    auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (path.data()) == nullptr)
        return {};
    return juce::File (juce::String (path));
}
