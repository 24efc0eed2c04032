#pragma once

#include <array>
#include <juce_data_structures/juce_data_structures.h>

// The editor's scale kept per user in a small properties file under the key "windowScale".
namespace windowsize
{
juce::PropertiesFile::Options options (const juce::String& name);
// 1.0 when the file or value is missing or not finite; otherwise clamped to 0.75 .. 2.0.
float load (const juce::String& name);
void save (const juce::String& name, float scale);
// The value as stored: clamped, four decimals.
juce::String text (float scale);
float clampScale (float scale);

inline constexpr std::array<float, 5> scales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

// The logical canvas every window size scales as a whole, and the scene between its header
// (40 points) and footer (56 points).
inline constexpr int canvasWidth = 960, canvasHeight = 600;
inline constexpr int headerHeight = 40, footerHeight = 56;
inline constexpr int sceneHeight = canvasHeight - headerHeight - footerHeight;
} // namespace windowsize
