#pragma once

#include "kit/Key.h"
#include <functional>

namespace bnrlkit
{
// The footer key: a pearl key whose context click goes to the editor instead of pressing it.
class FootKey : public pyrelkit::Key
{
public:
    FootKey (const pyrelkit::KitFonts& fonts, pyrelkit::Finish finish, juce::String name, juce::String text,
             juce::Colour colour, bool lamp);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onMenuClick;

private:
    // A context click is in progress; its drag and release must not press the key.
    bool menuClick = false;
};
} // namespace bnrlkit
