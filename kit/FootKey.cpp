#include "kit/FootKey.h"

namespace bnrlkit
{
FootKey::FootKey (const pyrelkit::KitFonts& kitFonts, pyrelkit::Finish keyFinish, juce::String name,
                  juce::String label, juce::Colour litColour, bool withLamp)
    : pyrelkit::Key (kitFonts, keyFinish, label, litColour, pyrelkit::Icon::none, withLamp)
{
    setName (name);
    setTitle (name);
}

void FootKey::mouseDown (const juce::MouseEvent& e)
{
    menuClick = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    if (menuClick)
    {
        if (onMenuClick)
            onMenuClick();
        return;
    }
    pyrelkit::Key::mouseDown (e);
}

void FootKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! menuClick)
        pyrelkit::Key::mouseDrag (e);
}

void FootKey::mouseUp (const juce::MouseEvent& e)
{
    if (! menuClick)
        pyrelkit::Key::mouseUp (e);
    menuClick = false;
}
} // namespace bnrlkit
