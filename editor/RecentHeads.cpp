/*
 * Keeps the last few loaded head paths, newest first, as one newline-separated value in the same
 * per-user properties file the window scale uses. add goes through load, moves the path to the
 * front, trims to count and writes back, so each call opens the file afresh.
 */
#include "editor/RecentHeads.h"

#include "editor/WindowSize.h"

namespace
{
constexpr const char* key = "recentHeads";
}

juce::StringArray RecentHeads::load (const juce::String& settingsName)
{
    juce::PropertiesFile file (windowsize::options (settingsName));
    juce::StringArray paths;
    // Relative paths, repeats and anything past count are dropped, so even a hand-edited value
    // yields at most four distinct absolute paths.
    for (const auto& line : juce::StringArray::fromLines (file.getValue (key)))
        if (juce::File::isAbsolutePath (line) && ! paths.contains (line) && paths.size() < count)
            paths.add (line);
    return paths;
}

void RecentHeads::add (const juce::String& settingsName, const juce::String& path)
{
    auto paths = load (settingsName);
    // Removing before inserting moves a repeated path to the front: with a,b,c,d, adding c gives
    // c,a,b,d, and adding e gives e,a,b,c.
    paths.removeString (path);
    paths.insert (0, path);
    while (paths.size() > count)
        paths.remove (count);
    juce::PropertiesFile file (windowsize::options (settingsName));
    file.setValue (key, paths.joinIntoString ("\n"));
    file.saveIfNeeded();
}
