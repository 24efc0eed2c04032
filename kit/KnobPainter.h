#pragma once

#include "kit/KnobGeometry.h"
#include "kit/State.h"
#include <juce_graphics/juce_graphics.h>

namespace pyrelkit
{
// Draws a pearl knob. Track, shadow, face and sheen are cached in an image at the physical
// pixel scale; arc, pointer and rings are drawn live.
class KnobPainter
{
public:
    KnobPainter (Finish finish, KnobSize size, juce::Colour colour);

    void draw (juce::Graphics&, juce::Point<float> centre, float diameter, float proportion, const State&);
    juce::Colour insideInk() const;

    Finish finish;
    KnobSize size;
    juce::Colour colour;
    bool bipolar = false;
    float startAngle;
    float endAngle;
    juce::Image baseImage;
    float cachedScale = 0;
    float cachedDiameter = 0;
    Finish cachedFinish = Finish::pearl;
    float imageSize = 0;

    // How many times the base image has been rendered; lets tests and benchmarks see cache hits.
    int cacheBuilds = 0;

private:
    void ensureCache (const KnobGeometry&, float scale);
    void paintBase (juce::Graphics&, juce::Point<float> c, const KnobGeometry&) const;
    void paintSheen (juce::Graphics&, juce::Point<float> c, const KnobGeometry&) const;
    static void pearlDisc (juce::Graphics&, juce::Point<float> c, float r);
    void drawArc (juce::Graphics&, juce::Point<float> c, const KnobGeometry&, float v, const State&) const;
    void drawPointer (juce::Graphics&, juce::Point<float> c, const KnobGeometry&, float v, const State&) const;
    void drawRim (juce::Graphics&, juce::Point<float> c, const KnobGeometry&, const State&) const;
};
} // namespace pyrelkit
