/*
 * Turns pushed linear peak levels into two dB values with instant rise and timed fall, then paints
 * them as two lamp rows plus a name and a peak readout. push records the lit lamp counts and
 * readout text first, runs follow on each channel, then repaints only the lamp span that changed
 * and, if its text changed, the readout strip. paint draws only the rows that meet the clip, then
 * the text from layout.
 */
#include "kit/LedMeter.h"

#include "kit/Palette.h"
#include <cmath>

namespace pyrel
{
namespace
{
// Levels of zero or below, and anything under -100 dB, map to -100, so the stored values never
// reach minus infinity.
float toDb (float level) { return level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f; }
} // namespace

LedMeter::LedMeter (const Fonts& f, juce::String meterName) : fonts (&f), name (std::move (meterName))
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

int LedMeter::lampCount (float dB)
{
    // Maps -48..0 dB linearly onto 0..16 lamps, clamped; for example -24 dB gives 0.5 × 16 = 8
    // lamps and -100 dB gives 0.
    return juce::roundToInt (16.0f * juce::jlimit (0.0f, 1.0f, (dB + 48.0f) / 48.0f));
}

juce::String LedMeter::readoutText (float dB)
{
    if (dB <= -48.5f)
        return "-INF DB";
    return juce::String (dB, 1) + " DB";
}

float LedMeter::lampX (int j) { return 14.0f + 6.6f * (float) j; }
float LedMeter::rowY (int row) const { return (float) getHeight() / 2.0f + (row == 0 ? -5.0f : 4.0f); }

float LedMeter::follow (float stored, float newDb, float fall)
{
    // A louder level replaces the stored one at once, and a quieter one lowers it by at most fall:
    // stored -10, new -40 and fall 2.6 (0.1 s at 26 dB/s) give -12.6.
    return newDb >= stored ? newDb : juce::jmax (stored - fall, newDb);
}

void LedMeter::push (float leftLevel, float rightLevel, double seconds)
{
    // The counts and text from before the update decide which regions need repainting.
    const int beforeLeft = lampCount (left);
    const int beforeRight = lampCount (right);
    const auto beforeText = readoutText (readout);

    const auto fall = fallPerSecond * (float) seconds;
    left = follow (left, toDb (leftLevel), fall);
    right = follow (right, toDb (rightLevel), fall);
    readout = juce::jmax (left, right);

    repaintLamps (0, beforeLeft, lampCount (left));
    repaintLamps (1, beforeRight, lampCount (right));
    if (readoutText (readout) != beforeText)
        repaint (juce::Rectangle<float> (0.0f, (float) getHeight() - 15.0f, (float) getWidth(), 13.0f)
                     .getSmallestIntegerContainer());
}

void LedMeter::repaintLamps (int row, int before, int after)
{
    if (before == after)
        return;
    const auto y = rowY (row);
    const auto from = lampX (juce::jmin (before, after)) - 3.0f;
    // Covers lamps min(before, after) through max-1, with 3 px each side of their 4 px dots; going
    // from 3 to 6 lamps this spans x 30.8 to 50.
    const auto to = lampX (juce::jmax (before, after) - 1) + 3.0f;
    repaint (juce::Rectangle<float>::leftTopRightBottom (from, y - 3.0f, to, y + 3.0f).getSmallestIntegerContainer());
}

Layout LedMeter::layout() const
{
    const auto& p = palette();
    const auto b = getLocalBounds().toFloat();
    const auto h = b.getHeight();
    auto item = [] (juce::String text, juce::Font font, juce::Rectangle<float> area, juce::Justification j,
                    juce::Colour c) { return TextItem { std::move (text), font, area, j, c }; };
    return {
        item (name, fonts->get (true, 11.0f, 0.16f), { b.getX(), 2.0f, b.getWidth(), 14.0f },
              juce::Justification::centred, p.text),
        item (readoutText (readout), fonts->get (false, 10.0f, 0.1f), { b.getX(), b.getY() + h - 15.0f, b.getWidth(), 13.0f },
              juce::Justification::centred, p.textDim),
        item ("L", fonts->get (true, 7.5f, 0.0f), { 0.0f, h / 2.0f - 10.0f, 8.0f, 10.0f },
              juce::Justification::centredLeft, p.textDim),
        item ("R", fonts->get (true, 7.5f, 0.0f), { 0.0f, h / 2.0f - 1.0f, 8.0f, 10.0f },
              juce::Justification::centredLeft, p.textDim),
    };
}

void LedMeter::paint (juce::Graphics& g)
{
    const auto& p = palette();
    g.fillAll (p.bar);
    const auto clip = g.getClipBounds().toFloat();
    for (int row = 0; row < 2; ++row)
    {
        const auto y = rowY (row);
        // Rows whose 6 px band misses the clip are skipped.
        if (clip.getBottom() <= y - 3.0f || clip.getY() >= y + 3.0f)
            continue;
        const int lit = lampCount (row == 0 ? left : right);
        for (int j = 0; j < lamps; ++j)
        {
            g.setColour (j < lit ? (j == lamps - 1 ? p.accent : p.text) : p.text.withAlpha (0.22f));
            g.fillEllipse (lampX (j) - 2.0f, y - 2.0f, 4.0f, 4.0f);
        }
    }
    for (const auto& item : layout())
        item.draw (g);
}
} // namespace pyrel
