#pragma once

#include "kit/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The footer's quiet middle: the head the listener hears, and a small note while one loads.
// A click opens the settings menu, where heads are chosen.
class HeadField : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit HeadField (const pyrel::Fonts& fonts);

    // Repaints only when something changed.
    void show (const juce::String& headName, bool loading);
    const juce::String& shownName() const noexcept { return name; }
    bool showsLoading() const noexcept { return busy; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onClick;

private:
    const pyrel::Fonts& fonts;
    juce::String name;
    bool busy = false;
};
