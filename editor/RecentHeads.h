#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The head files a user loaded last, newest first, kept per user beside the window size under
// the key "recentHeads".
class RecentHeads
{
public:
    static constexpr int count = 4;

    static juce::StringArray load (const juce::String& settingsName);
    static void add (const juce::String& settingsName, const juce::String& path);
};
