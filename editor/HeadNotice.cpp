/*
 * Shows an overlay in which open() stores the sentence, places the OK button and brings the
 * component to the front; dismiss() only hides it. While visible it takes every click and key
 * itself, dims the whole window and draws a centred card with a title, the sentence and OK.
 */
#include "editor/HeadNotice.h"

HeadNotice::HeadNotice()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
    okButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    okButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (okButton);
}

juce::Rectangle<int> HeadNotice::card() const
{
    // The card is 440 by 150 but keeps 20 pixels clear on each side of a smaller window: a window
    // 300 wide gives a card 260 wide.
    return getLocalBounds().withSizeKeepingCentre (juce::jmin (440, getWidth() - 40), juce::jmin (150, getHeight() - 40));
}

void HeadNotice::open (const juce::String& sentence)
{
    text = sentence;
    // The colours are set on every open, so changes to the public colour fields show the next time
    // the notice opens.
    okButton.setColour (juce::TextButton::buttonColourId, buttonColour);
    okButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // Places OK against the current bounds before the notice is shown.
    resized();
    setVisible (true);
    toFront (true);
    repaint();
}

void HeadNotice::dismiss() { setVisible (false); }

void HeadNotice::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    const auto c = card();
    g.setColour (cardColour);
    g.fillRoundedRectangle (c.toFloat(), 8.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("Head", c.getX() + 16, c.getY(), c.getWidth() - 32, 40, juce::Justification::centredLeft, true);
    g.setFont (juce::Font (14.0f));
    g.drawFittedText (text, c.getX() + 16, c.getY() + 40, c.getWidth() - 32, c.getHeight() - 92,
                      juce::Justification::topLeft, 4, 1.0f);
}

void HeadNotice::resized()
{
    const auto c = card();
    okButton.setBounds (c.getRight() - 112, c.getBottom() - 46, 96, 28);
}

void HeadNotice::mouseDown (const juce::MouseEvent& e)
{
    if (! card().contains (e.getPosition()))
        dismiss();
}

bool HeadNotice::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
        dismiss();
    // Returns true for every key, so no key press reaches anything behind the notice while it has
    // focus.
    return true;
}
