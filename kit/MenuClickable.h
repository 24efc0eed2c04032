#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrelkit
{
// A control whose right-click or control-click goes to onMenuClick. The press, its drag and its
// release never reach the control, so a context click can neither move a value nor press a key.
template <typename Base>
class MenuClickable : public Base
{
public:
    using Base::Base;

    static bool isMenuClick (const juce::MouseEvent& e) { return e.mods.isRightButtonDown() || e.mods.isCtrlDown(); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        menuClick = isMenuClick (e);
        if (! menuClick)
            Base::mouseDown (e);
        else if (onMenuClick)
            onMenuClick();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! menuClick)
            Base::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! menuClick)
            Base::mouseUp (e);
        menuClick = false;
    }

    std::function<void()> onMenuClick;
    // A context click is in progress.
    bool menuClick = false;
};
} // namespace pyrelkit
