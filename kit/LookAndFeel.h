#pragma once

#include "kit/Fonts.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace pyrel
{
// The editor's look and feel: menus, tooltips, alerts, text buttons and text fields in the palette.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeel (Fonts fonts);

    juce::MouseCursor getMouseCursorFor (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int w, int h, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int w, int h, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int w, int h) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int w, int h, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    juce::Font getLabelFont (juce::Label&) override;

    // The update card's bar: the accent on a surface track, the percentage in the kit's face.
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int w, int h, double progress,
                          const juce::String& text) override;
    // The framework's own file browser, used where the desktop offers no file dialog.
    void drawFileBrowserRow (juce::Graphics&, int w, int h, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> pos,
                                           juce::Rectangle<int> parent) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int w, int h) override;

    // Toggled on, identified "primary", or titled "Save" or "OK".
    static bool isPrimary (juce::Button&);
    // Bold title line, then the rest as a dim body, wrapped at 320.
    juce::TextLayout tooltipLayout (const juce::String& text) const;

    Fonts fonts;
    // Scale of popup menus; the editor keeps it at its own scale within 0.75 to 1.5.
    float menuScale = 1.0f;

private:
    void setPaletteColours();
};
} // namespace pyrel
