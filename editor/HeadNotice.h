#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small card over the window, in the notices card's style, telling in one sentence why a head
// was refused or why the built-in head plays instead. OK, Escape or a click outside closes it.
class HeadNotice : public juce::Component
{
public:
    HeadNotice();

    void open (const juce::String& sentence);
    void dismiss();
    const juce::String& sentence() const noexcept { return text; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::Colour cardColour { 0xFF1C1E22 }, textColour { 0xFFE8E8E8 }, buttonColour { 0xFF3A78F2 };

private:
    juce::Rectangle<int> card() const;

    juce::String text;
    juce::TextButton okButton { "OK" };
};
