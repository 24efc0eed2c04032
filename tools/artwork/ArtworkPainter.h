#pragma once

#include <juce_graphics/juce_graphics.h>

// Procedural drawing of the editor's backdrop. Everything is drawn in canvas points, so the
// 1x and 2x pictures are the same vector drawing at two pixel densities.
class ArtworkPainter
{
public:
    // The 960 x 504 scene between the header and footer bands (canvas y 40 to 544).
    static juce::Image scene (float pixelScale);
    // The lit ring under the position view on black, 220 x 220 points: the layer the editor
    // adds to or subtracts from the scene as the output gets louder or quieter.
    static juce::Image ring (float pixelScale);
    // The maker's name in white on transparent, heightPixels high.
    static juce::Image wordmark (const juce::Typeface::Ptr& bold, int heightPixels);
    // The application icon, sizePixels square: the lit ring round the listener's head on the
    // scene's night, with the source as a bright dot on the ring.
    static juce::Image icon (int sizePixels);

private:
    static void drawBackdrop (juce::Graphics& g);
    static void drawOrbitLines (juce::Graphics& g);
    static void drawStars (juce::Graphics& g);
    static void drawKnobWells (juce::Graphics& g);
    static void drawRingLight (juce::Graphics& g, juce::Point<float> centre, float strength);
    static void drawHead (juce::Graphics& g, juce::Point<float> centre, float radius);
    static void drawSource (juce::Graphics& g, juce::Point<float> at, float radius);
};
