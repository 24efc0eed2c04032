#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanenotices
{
// A dimmed layer over its parent with a card showing the embedded third-party notices.
// Escape, the Close button or a click outside the card closes it.
class Overlay : public juce::Component
{
public:
    Overlay();

    void open();
    void dismiss();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    struct Geometry
    {
        juce::Rectangle<int> card, title, text, close;
    };
    static Geometry geometry (juce::Rectangle<int> bounds);
    // The notices document as UTF-8 text; empty when it is missing.
    static juce::String document();

    std::unique_ptr<juce::TextEditor> textView;
    std::unique_ptr<juce::TextButton> closeButton;
    juce::Colour cardColour { 0xFF1C1E22 };
    juce::Colour textColour { 0xFFE8E8E8 };
    juce::Colour buttonColour { 0xFF3A78F2 };
    juce::Colour fieldColour { 0xFF121417 };

private:
    void createChildren();

    JUCE_DECLARE_WEAK_REFERENCEABLE (Overlay)
    JUCE_DECLARE_NON_COPYABLE (Overlay)
};

// Adds "Third-party notices…", which opens the overlay while it still exists.
void addMenuItem (juce::PopupMenu& menu, Overlay& overlay);
} // namespace orvanenotices
