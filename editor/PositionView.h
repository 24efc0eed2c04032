#pragma once

#include "editor/SceneArt.h"
#include <array>

// The listener's head seen from above on its lit ring, with the glowing dot where the sound
// is and a short trail while it moves. Every pixel-heavy image is cached per pixel scale.
class PositionView : public juce::Component
{
public:
    explicit PositionView (SceneArt& art);

    void paint (juce::Graphics&) override;

    // Returns whether anything changed. A negative level keeps the dot's brightness.
    bool show (float azimuth, float elevation, float level);
    // Area covered by the dot and its trail, in view coordinates.
    juce::Rectangle<float> sourceBox() const;

    // Where a direction lands on the canvas (the ring's centre is the canvas point (480, 256)).
    static juce::Point<float> canvasPoint (float azimuth, float elevation);
    // Elevation band 0 (at or below -40) to 5 (overhead) and its dot scale 0.8 to 1.4.
    static int band (float elevation);
    static float dotScale (int band);
    // Adds gain (-1 .. 0.6) times the ring layer to an image copy, channel by channel in
    // integer arithmetic, leaving a border of border pixels alone.
    static void blendRing (juce::Image& target, const juce::Image& ring, float gain, int border);

    void build (float scale);
    juce::Image composeBackground (int ringStep) const;
    void drawMarks (juce::Graphics&) const;
    juce::Image makeDot (float glowRadius, float coreRadius, float level) const;

    static constexpr int ringSteps = 13;

    SceneArt& art;
    juce::Image base, ringLayer;
    std::array<juce::Image, ringSteps> backgrounds;
    std::array<juce::Image, 48> dots;
    std::array<juce::Image, 240> trailDots;
    float builtScale = -1.0f;
    float shownAzimuth = 0.0f, shownElevation = 0.0f;
    float lean = 0.0f;
    int ringStep = 8;
    int dotStep = 0;
    int shownDotStep = 0;
    bool dirty = true;

private:
    juce::Point<float> viewPoint (float azimuth, float elevation) const;
    const juce::Image& mainDot (int band, int step);
    const juce::Image& trailDot (int band, int step, int index);
    void drawDot (juce::Graphics& g, const juce::Image& dot, juce::Point<float> at, float ps) const;

    JUCE_DECLARE_NON_COPYABLE (PositionView)
};
