#pragma once

#include "kit/Fonts.h"
#include "kit/KitFonts.h"
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Helpers for the kit tests: headless rendering at a pixel scale and simulated mouse events.
namespace kittest
{
inline const pyrel::Fonts& fonts()
{
    static const pyrel::Fonts f = pyrel::Fonts::fromResources();
    return f;
}

inline const pyrelkit::KitFonts& kitFonts()
{
    static const pyrelkit::KitFonts f = pyrelkit::KitFonts::fromResources();
    return f;
}

// An image of logical size w x h rendered at the given pixel scale over a background.
template <typename PaintFn>
juce::Image render (int w, int h, float scale, juce::Colour background, PaintFn&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

// The pixel under a logical point.
inline juce::Colour pixelAt (const juce::Image& image, float scale, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x * scale), (int) std::floor (p.y * scale));
}

// Largest per-channel difference between two colours (0..255), alpha included.
inline int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

inline juce::MouseEvent mouse (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                               juce::Point<float> downPos, bool dragged = false, juce::Time when = juce::Time::getCurrentTime())
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, pos, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             when, downPos, when, 1, dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
} // namespace kittest
