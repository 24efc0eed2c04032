#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The background pictures of the canvas, each held at 1 and 2 pixels per point with a cache
// rescaled for any other density. Shared by the canvas, the position view and the logo.
class SceneArt
{
public:
    struct Scaled
    {
        juce::Image x1, x2;
        juce::Point<float> topLeft;
        float width = 0.0f, height = 0.0f;
        juce::Image cache;
        float cacheScale = -1.0f;

        bool valid() const { return x1.isValid() || x2.isValid(); }
        // The best picture for a pixel scale: an exact one, else a rescaled copy kept for next time.
        juce::Image imageFor (float scale);
        // Draws the picture so that canvas point p lands at p - origin.
        void draw (juce::Graphics& g, juce::Point<float> origin, float opacity);
    };

    SceneArt();

    // Decodes an embedded picture by its file name; invalid when there is none.
    static juce::Image image (const juce::String& fileName);
    void draw (juce::Graphics& g, juce::Point<float> origin);

    Scaled scene, ring;
};
