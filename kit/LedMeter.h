#pragma once

#include "kit/Fonts.h"
#include "kit/PyrelTextItem.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrel
{
// Two rows of sixteen lamps (3 dB each, -48 to 0 dB) with instant rise, a 26 dB/s fall and a
// peak readout. A push repaints only the lamps and text that changed.
class LedMeter : public juce::Component
{
public:
    LedMeter (const Fonts& fonts, juce::String name);

    // New linear peak levels and the seconds since the previous push.
    void push (float leftLevel, float rightLevel, double seconds);

    Layout layout() const;
    void paint (juce::Graphics&) override;

    // Lamps lit for a level in dB.
    static int lampCount (float dB);
    static juce::String readoutText (float dB);
    // Horizontal centre of lamp j and vertical centre of a row (0 left, 1 right).
    static float lampX (int j);
    float rowY (int row) const;

    static constexpr int lamps = 16;
    static constexpr float fallPerSecond = 26.0f;

    const Fonts* fonts;
    juce::String name;
    float left = -100.0f;
    float right = -100.0f;
    float readout = -100.0f;

private:
    void repaintLamps (int row, int before, int after);
    static float follow (float stored, float newDb, float fall);
};
} // namespace pyrel
