#pragma once

#include "editor/LogoSpec.h"
#include "editor/SceneArt.h"
#include "kit/Fonts.h"
#include "kit/PyrelTextItem.h"
#include <array>

namespace motion
{
// The product's wordmark over the scene: slit letters, the level dot, a soft glow and the
// descriptor underneath, with one finished image cached per glow step.
class LogoView : public juce::Component
{
public:
    LogoView (SceneArt& art, const pyrel::Fonts& fonts, juce::String descriptor);

    void paint (juce::Graphics&) override;

    pyrel::Layout layout() const;
    void build (float scale);
    juce::Image compose (int step) const;
    void darkenUnderDescriptor (float scale);
    juce::Image silhouetteGlow (float scale, juce::Point<float> origin, int width, int height) const;
    float meanLuma (juce::Rectangle<int> area) const;
    // How strongly the descriptor's ground is darkened for a measured mean luma (0: not at all).
    static float shadowStrength (float luma);

    // The elliptical shadow behind the logo; continues across the canvas and the position view.
    static void darkenSlot (juce::Graphics&, juce::Point<float> origin);

    static constexpr float descriptorSize = 16.0f;
    static constexpr float descriptorTracking = 0.04f;
    static constexpr float descriptorAlpha = 0.86f;
    static constexpr float descriptorGround = 0.04f;
    static constexpr int glowSteps = 9;

    SceneArt& art;
    const pyrel::Fonts& fonts;
    juce::String descriptor;
    LogoSpec spec;
    juce::Image base, glow;
    std::array<juce::Image, glowSteps> composed;
    float builtScale = -1.0f;
    int glowStep = 0;

private:
    juce::Point<float> topLeft() const { return getPosition().toFloat(); }
    juce::Point<float> specOrigin() const { return juce::Point<float> (300.0f, 52.0f) - topLeft(); }

    JUCE_DECLARE_NON_COPYABLE (LogoView)
};
} // namespace motion
