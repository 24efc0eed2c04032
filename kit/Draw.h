#pragma once

#include "kit/Finish.h"
#include "kit/Icon.h"
#include "kit/KitFonts.h"
#include "kit/State.h"
#include <juce_graphics/juce_graphics.h>

namespace pyrelkit
{
// Kit icon number; the keys use none.
using Icon = pyrel::Icon;

// The kit's key drawing: pearl bodies, indicator lamp and a bold label that shrinks to fit.
class Draw
{
public:
    static void button (juce::Graphics&, const KitFonts&, Finish, juce::Rectangle<float> r, const juce::String& text,
                        bool lit, const State&, juce::Colour colour, Icon, bool lamp);
    static void keyBody (juce::Graphics&, Finish, juce::Rectangle<float>, bool lit, const State&, juce::Colour);
    static void pearlBody (juce::Graphics&, juce::Rectangle<float>, float corner, bool lit, const State&,
                           juce::Colour, float alpha);
    static juce::Colour keyInk (Finish, bool lit, const State&, juce::Colour);
    static void text (juce::Graphics&, const KitFonts&, const juce::String&, juce::Rectangle<float> area,
                      juce::Colour, float height);

    // The physical pixel scale of a context, never below 0.25.
    static float pixelScale (juce::Graphics&);
    // A coordinate snapped to the physical pixel grid (halves away from zero).
    static float snap (float v, float scale);

    // Lamp and label geometry of a key body, shared by the drawing and its tests.
    struct KeyMetrics
    {
        float lampStrip = 0;
        float lampDiameter = 0;
        juce::Point<float> lampCentre;
        juce::Rectangle<float> textArea;
        float textHeight = 0;
    };
    static KeyMetrics keyMetrics (juce::Rectangle<float> r, bool lamp);
    // The label's font after shrinking it into the area (never below 0.72 of the height).
    static juce::Font labelFont (const KitFonts&, const juce::String& upperText, float areaWidth, float height);
};
} // namespace pyrelkit
