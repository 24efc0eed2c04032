#pragma once

// Defaults and orbit tables shared by the parameters, the engine, the presets and the editor.
namespace bnrl::voicing
{
inline constexpr double orbitBars[7] = { 0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0 };
inline constexpr const char* orbitNames[7] = { "Off", "1/4 bar", "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars" };

inline constexpr float defaultDirection = 0.0f;
inline constexpr float defaultHeight = 0.0f;
inline constexpr int defaultOrbit = 5;
inline constexpr bool defaultSync = true;
inline constexpr float defaultRoom = 0.25f;
inline constexpr float defaultFocus = 1.0f;
inline constexpr float defaultMix = 1.0f;
} // namespace bnrl::voicing
