/*
 * Declares a sheet that lays out every kit widget row by row. The constructor draws once to
 * measure the height, and render then draws again into an image scaled from the fixed 1240-unit
 * width and that height.
 */
#pragma once

#include "kit/Fonts.h"
#include "kit/KitFonts.h"
#include <juce_graphics/juce_graphics.h>

// One sheet showing every kit widget in each of its states, drawn at a given pixel scale.
class GallerySheet
{
public:
    GallerySheet();

    juce::Image render (float scale);
    static constexpr int width = 1240;
    int height() const { return sheetHeight; }

private:
    void drawAll (juce::Graphics&);
    float drawKnobRow (juce::Graphics&, float y, const char* title, int size, float d, const juce::String& value,
                       bool bipolar, float proportion);
    float drawKeyRow (juce::Graphics&, float y);
    float drawDarkKeyRows (juce::Graphics&, float y);
    float drawHeaderRow (juce::Graphics&, float y);
    float drawMeterRow (juce::Graphics&, float y);
    float drawLookAndFeelRow (juce::Graphics&, float y);
    void caption (juce::Graphics&, const juce::String& text, float x, float y);

    pyrel::Fonts fonts;
    pyrelkit::KitFonts kitFonts;
    // Zero until the constructor's measuring pass sets it.
    int sheetHeight = 0;
};
