/*
 * Shows a card with the embedded third-party notices over a dimmed layer. Escape, the Close button
 * or a click outside the card closes it. The text view and the button are created on open and
 * released asynchronously after dismiss, so the document is held only while the card is up;
 * resized does nothing until they exist. geometry is worked out afresh from the bounds for
 * painting, layout and hit testing, so all three always agree.
 */
#include "editor/NoticesOverlay.h"

#include "plugin/Resources.h"

namespace orvanenotices
{
Overlay::Overlay()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

// Example: bounds of 960 by 600 give a card of 720 by 560 at (120, 20). The clamps keep the card
// at least 200 by 160, so in smaller bounds it overhangs: 200 by 150 gives a card at y = -5.
Overlay::Geometry Overlay::geometry (juce::Rectangle<int> b)
{
    const int sw = juce::jlimit (240, 760, b.getWidth());
    const int sh = juce::jlimit (200, 600, b.getHeight());
    const int cw = sw - 40, ch = sh - 40;
    const juce::Rectangle<int> card (b.getX() + (b.getWidth() - cw) / 2, b.getY() + (b.getHeight() - ch) / 2, cw, ch);

    Geometry g;
    g.card = card;
    g.title = { card.getX() + 16, card.getY(), card.getWidth() - 32, juce::jmin (40, card.getHeight()) };
    // The text area starts below the 40-point title and leaves 56 points at the bottom for the
    // Close button row.
    g.text = { card.getX() + 16, card.getY() + 44, card.getWidth() - 32, card.getHeight() - 100 };
    g.close = { card.getRight() - 112, card.getBottom() - 46, 96, 28 };
    return g;
}

juce::String Overlay::document()
{
    // A missing resource yields an empty string. The UTF-8 decode is given the size explicitly, so
    // the data needs no terminator.
    const auto data = BNRLResources::notices();
    if (! data.exists())
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (data.data), (int) data.size);
}

void Overlay::createChildren()
{
    textView = std::make_unique<juce::TextEditor>();
    textView->setMultiLine (true, false);
    textView->setReadOnly (true);
    textView->setCaretVisible (false);
    textView->setScrollbarsShown (true);
    textView->setColour (juce::TextEditor::backgroundColourId, fieldColour);
    textView->setColour (juce::TextEditor::textColourId, textColour);
    textView->setColour (juce::TextEditor::outlineColourId, textColour.withAlpha (0.2f));
    textView->setColour (juce::TextEditor::focusedOutlineColourId, textColour.withAlpha (0.2f));
    textView->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    textView->setEscapeAndReturnKeysConsumed (false); // Escape closes the card from the text too
    textView->setText (document(), false);
    // Opens the document at its first line.
    textView->moveCaretToTop (false);
    addAndMakeVisible (*textView);

    closeButton = std::make_unique<juce::TextButton> ("Close");
    closeButton->setColour (juce::TextButton::buttonColourId, buttonColour);
    closeButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // The button closes through dismiss, like every other way out, so the children are released
    // the same way.
    closeButton->onClick = [this] { dismiss(); };
    closeButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (*closeButton);
}

void Overlay::open()
{
    // Children exist only between an open and the asynchronous release after a dismiss, so they
    // are made here when missing.
    if (textView == nullptr)
        createChildren();
    // Called directly because new children get no bounds unless the overlay's own size changes.
    resized();
    setVisible (true);
    // Brought to the front and given the keyboard so that keyPressed receives Escape.
    toFront (true);
    grabKeyboardFocus();
}

void Overlay::dismiss()
{
    setVisible (false);
    // Free the document while closed; a reopen before this runs keeps the children.
    juce::WeakReference<Overlay> self (this);
    juce::MessageManager::callAsync ([self]
    {
        // Runs only if the overlay still exists and is still hidden when the message arrives.
        if (auto* o = self.get(); o != nullptr && ! o->isVisible())
        {
            o->textView.reset();
            o->closeButton.reset();
        }
    });
}

void Overlay::paint (juce::Graphics& g)
{
    // Dims the whole overlay area, not just the card.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    const auto geo = geometry (getLocalBounds());
    g.setColour (cardColour);
    g.fillRoundedRectangle (geo.card.toFloat(), 8.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("Third-party notices", geo.title, juce::Justification::centredLeft, true);
}

void Overlay::resized()
{
    if (textView == nullptr || closeButton == nullptr)
        return;
    const auto geo = geometry (getLocalBounds());
    textView->setBounds (geo.text);
    closeButton->setBounds (geo.close);
}

void Overlay::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the card's background, outside its children, land here and are kept.
    if (! geometry (getLocalBounds()).card.contains (e.getPosition()))
        dismiss();
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    // Escape closes; every other key is swallowed as well.
    if (key == juce::KeyPress::escapeKey)
        dismiss();
    // The editor underneath never sees a key while the card shows.
    return true;
}

void addMenuItem (juce::PopupMenu& menu, Overlay& overlay)
{
    juce::WeakReference<Overlay> target (&overlay);
    // The bytes are UTF-8 for a trailing ellipsis character.
    menu.addItem (juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6"), [target]
    {
        if (auto* o = target.get())
            o->open();
    });
}
} // namespace orvanenotices
