/*
 * Paints a footer field with a HEAD label over either the current head name or, in the accent
 * colour, a loading note. It calls onClick when a click ends inside it; show() is the only way to
 * change what it displays.
 */
#include "editor/HeadField.h"

#include "kit/Palette.h"

HeadField::HeadField (const pyrel::Fonts& f) : fonts (f)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HeadField::show (const juce::String& headName, bool loading)
{
    // Unchanged name and state skip the repaint, so callers may call show on every update.
    if (headName == name && loading == busy)
        return;
    name = headName;
    busy = loading;
    repaint();
}

void HeadField::paint (juce::Graphics& g)
{
    const auto& p = pyrel::palette();
    const auto b = getLocalBounds().toFloat();
    // Label and value as the meters beside it have them: the name in caps on top, the value below.
    g.setColour (p.text);
    g.setFont (fonts.get (true, 11.0f, 0.16f));
    g.drawText ("HEAD", juce::Rectangle<float> (b.getX(), 2.0f, b.getWidth(), 14.0f), juce::Justification::centred, false);

    g.setColour (busy ? p.accent : p.textDim);
    g.setFont (fonts.get (false, 12.0f, 0.02f));
    const auto text = busy ? juce::String::fromUTF8 ("Loading head\xe2\x80\xa6") : name;
    // The text may wrap to two lines and be squeezed to 90 percent width before it is cut.
    g.drawFittedText (text, juce::Rectangle<float> (b.getX() + 4.0f, 20.0f, b.getWidth() - 8.0f, 28.0f).toNearestInt(),
                      juce::Justification::centred, 2, 0.9f);
}

void HeadField::mouseUp (const juce::MouseEvent& e)
{
    // Tested on release, so a press dragged off the field does nothing.
    if (onClick && getLocalBounds().contains (e.getPosition()))
        onClick();
}
