#pragma once

#include "update/UpdateChecker.h"

namespace orvane::update
{
// The modal card over the editor through which the checker talks to the user.
class UpdateChecker::Overlay : public juce::Component
{
public:
    // A progress bar drawn by the look and feel; a negative value means indeterminate.
    class Bar : public juce::Component, private juce::Timer
    {
    public:
        Bar();

        void setValue (double newValue);
        double getValue() const { return value; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void timerCallback() override;

        double value = 0.0, shownValue = 0.0;
        juce::ProgressBar style { shownValue };
    };

    explicit Overlay (UpdateChecker& checker);

    void configure();
    void refreshProgress();

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    juce::Rectangle<int> getCardBounds() const { return card; }

    juce::Label title, body, progressLabel;
    juce::TextEditor notes;
    Bar bar;
    juce::TextButton primary, secondary;

private:
    void setText (juce::Label&, const juce::String&);
    void setText (juce::Button&, const juce::String&);
    int textHeight (juce::Label&, int width);
    void layOutButtons (int bottom, int right, int height, int room);

    UpdateChecker& checker;
    juce::Rectangle<int> card;
};
} // namespace orvane::update
