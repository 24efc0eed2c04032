/*
 * Restyles the framework's dark LookAndFeel_V4 with the kit palette and fonts. The constructor
 * writes palette colours into the colour table, and the overrides draw buttons, alerts, text
 * fields, popup menus, tooltips, progress bars and file browser rows. Popup menu drawing and
 * sizing multiply their dimensions by menuScale, which callers set on the object. All text faces
 * come from the held Fonts copy. Tooltip sizing and drawing share tooltipLayout, so the chosen
 * bounds and the painted text wrap the same way.
 */
#include "kit/LookAndFeel.h"

#include "kit/Palette.h"
#include <cmath>

namespace pyrel
{
namespace
{
int roundInt (float v) { return juce::roundToInt (v); }

// Rounds position and size separately, so the result can differ by a pixel from rounding both
// edges.
juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { roundInt (x), roundInt (y), roundInt (w), roundInt (h) };
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}
} // namespace

LookAndFeel::LookAndFeel (Fonts f)
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme()), fonts (std::move (f))
{
    // Runs after the dark scheme is installed, so these entries override its defaults while
    // unlisted colour IDs keep them.
    setPaletteColours();
}

void LookAndFeel::setPaletteColours()
{
    const auto& p = palette();
    setColour (juce::PopupMenu::backgroundColourId, p.panel);
    setColour (juce::PopupMenu::textColourId, p.text);
    setColour (juce::PopupMenu::headerTextColourId, p.textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p.text);
    setColour (juce::PopupMenu::highlightedTextColourId, p.ink);
    setColour (juce::AlertWindow::backgroundColourId, p.panel);
    setColour (juce::AlertWindow::textColourId, p.text);
    setColour (juce::AlertWindow::outlineColourId, p.outline);
    setColour (juce::TextButton::buttonColourId, p.surface);
    setColour (juce::TextButton::buttonOnColourId, p.text);
    setColour (juce::TextButton::textColourOffId, p.text);
    setColour (juce::TextButton::textColourOnId, p.ink);
    setColour (juce::TextEditor::backgroundColourId, p.surface);
    setColour (juce::TextEditor::textColourId, p.text);
    setColour (juce::TextEditor::outlineColourId, p.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
    setColour (juce::TextEditor::highlightColourId, p.accent.withAlpha (0.3f));
    setColour (juce::CaretComponent::caretColourId, p.accent);
    setColour (juce::ScrollBar::thumbColourId, p.textDim.withAlpha (0.5f));
    setColour (juce::ResizableWindow::backgroundColourId, p.panel);
    setColour (juce::Label::textColourId, p.text);
    setColour (juce::TooltipWindow::backgroundColourId, p.panel);
    setColour (juce::TooltipWindow::textColourId, p.text);
    setColour (juce::TooltipWindow::outlineColourId, p.outline);
    setColour (juce::ProgressBar::backgroundColourId, p.surface);
    setColour (juce::ProgressBar::foregroundColourId, p.accent);
    setColour (juce::ListBox::backgroundColourId, p.surface);
    setColour (juce::ListBox::outlineColourId, p.outline);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, p.accent.withAlpha (0.3f));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, p.text);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, p.text);
    setColour (juce::FileChooserDialogBox::titleTextColourId, p.text);
    setColour (juce::ComboBox::backgroundColourId, p.surface);
    setColour (juce::ComboBox::textColourId, p.text);
    setColour (juce::ComboBox::outlineColourId, p.outline);
    setColour (juce::ComboBox::arrowColourId, p.textDim);
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& c)
{
    // Buttons, combo boxes and sliders, including their subclasses, show a pointing hand; every
    // other component gets the base class cursor.
    if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
        || dynamic_cast<juce::Slider*> (&c) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    return juce::LookAndFeel_V4::getMouseCursorFor (c);
}

bool LookAndFeel::isPrimary (juce::Button& b)
{
    return b.getToggleState() || b.getComponentID() == "primary" || b.getButtonText() == "Save"
           || b.getButtonText() == "OK";
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over, bool down)
{
    const auto& p = palette();
    const bool primary = isPrimary (b);
    // Primary buttons fill with the text colour and others with the surface; a press darkens
    // either by 15 %, and hover darkens a primary slightly or swaps a plain button to the hover
    // surface.
    auto body = primary ? p.text : p.surface;
    if (down)
        body = body.darker (0.15f);
    else if (over)
        body = primary ? p.text.darker (0.08f) : p.surfaceHover;

    const auto r = b.getLocalBounds().toFloat();
    // Inset by 1 px on each side so the 1 px outline stays inside the bounds; sizes are clamped to
    // zero for tiny buttons.
    const juce::Rectangle<float> inner (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (r.getWidth() - 2.0f, 0.0f),
                                        juce::jmax (r.getHeight() - 2.0f, 0.0f));
    g.setColour (body);
    g.fillRoundedRectangle (inner, 6.0f);
    // Primary buttons are outlined in their own fill colour, plain ones in the edge colour.
    g.setColour (primary ? p.text : p.edge);
    g.drawRoundedRectangle (inner, 6.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Text height is 55 % of the button height, capped at 15: a 24 px button gets 13.2 and a 40 px
    // one gets 15.
    return fonts.get (true, juce::jmin (0.55f * (float) buttonHeight, 15.0f), 0.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    const auto& p = palette();
    g.setFont (getTextButtonFont (b, b.getHeight()));
    // Dark ink on the light primary fill and light text on plain buttons, using the same isPrimary
    // test as drawButtonBackground.
    g.setColour (isPrimary (b) ? p.ink : p.text);
    const auto r = b.getLocalBounds();
    const juce::Rectangle<int> area (r.getX() + 6, r.getY() + 2, juce::jmax (r.getWidth() - 12, 0),
                                     juce::jmax (r.getHeight() - 4, 0));
    // Kept to one line inside 6 px side margins and 2 px top and bottom margins.
    g.drawFittedText (b.getButtonText(), area, juce::Justification::centred, 1);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& w, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& layout)
{
    const auto& p = palette();
    const auto r = w.getLocalBounds().toFloat();
    g.setColour (p.panel);
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (p.outline);
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), 10.0f, 1.0f);
    g.setColour (p.accent);
    // A short accent stripe, 28 by 2 px, sits at x 20, 6 px above the text area.
    g.fillRect (20, textArea.getY() - 6, 28, 2);
    g.setColour (p.text);
    layout.draw (g, textArea.toFloat());
}

// Only the taskbar flag is set, so every other window style flag, such as a native title bar or a
// drop shadow, stays off.
int LookAndFeel::getAlertBoxWindowFlags() { return juce::ComponentPeer::windowAppearsOnTaskbar; }
juce::Font LookAndFeel::getAlertWindowTitleFont() { return fonts.get (true, 17.0f, 0.0f); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return fonts.get (false, 15.0f, 0.0f); }
juce::Font LookAndFeel::getAlertWindowFont() { return fonts.get (false, 14.0f, 0.0f); }

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int w, int h, juce::TextEditor&)
{
    g.setColour (palette().surface);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 5.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int w, int h, juce::TextEditor& e)
{
    // The outline turns to the accent while the editor or any child of it holds keyboard focus.
    g.setColour (e.hasKeyboardFocus (true) ? palette().accent : palette().outline);
    // Half-pixel coordinates put the 1.2 px stroke just inside the w by h area.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 5.0f, 1.2f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int w, int h)
{
    g.fillAll (palette().panel);
    g.setColour (palette().outline);
    g.drawRect (0, 0, w, h, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& p = palette();
    // Every menu dimension below, font heights included, is multiplied by this scale.
    const auto s = menuScale;
    const auto a = area.toFloat();
    if (isSeparator)
    {
        const auto m = 10.0f * s;
        g.setColour (p.divider);
        // A separator is a 1 px divider line, vertically centred, with a 10 px margin on each side
        // at scale 1.
        g.fillRect (a.getX() + m, a.getY() + (a.getHeight() - 1.0f) / 2.0f, juce::jmax (a.getWidth() - 2.0f * m, 0.0f),
                    1.0f);
        return;
    }

    // Item box: 3 px in from each side and 1 px from top and bottom at scale 1, clamped to zero.
    const juce::Rectangle<float> r (a.getX() + 3.0f * s, a.getY() + 1.0f, juce::jmax (a.getWidth() - 6.0f * s, 0.0f),
                                    juce::jmax (a.getHeight() - 2.0f, 0.0f));
    // Disabled items never show a highlight, even when the pointer is over them.
    const bool lit = isActive && isHighlighted;
    if (lit)
    {
        g.setColour (p.text);
        g.fillRoundedRectangle (r, 4.0f * s);
    }
    // Ink on the highlight, normal text when enabled, and a faded dim tone when disabled.
    const auto c = lit ? p.ink : isActive ? p.text : p.textDim.withAlpha (0.55f);

    // A left column of 22 px at scale 1, or the item's full width if narrower, holds the tick dot
    // and offsets the label.
    const auto t = juce::jmin (r.getWidth(), 22.0f * s);
    if (isTicked)
    {
        const auto d = 7.0f * s;
        g.setColour (lit ? p.ink : p.accent);
        // The tick is a 7 px dot centred in that column, in the accent colour unless the row is
        // highlighted.
        g.fillEllipse (r.getX() + t / 2.0f - d / 2.0f, r.getCentreY() - d / 2.0f, d, d);
    }

    const auto tx = r.getX() + t;
    auto tw = r.getWidth() - t;
    if (hasSubMenu)
    {
        const auto aw = juce::jmin (tw, 24.0f * s);
        // The chevron sits in a rightmost column of 24 px, centred in its left 18 px; with tx 25
        // and tw 200 at scale 1, cx is 201 + 9 = 210.
        const auto cx = (tx + tw - aw) + juce::jmax (aw - 6.0f * s, 0.0f) / 2.0f;
        const auto cy = r.getCentreY();
        juce::Path chevron;
        chevron.startNewSubPath (cx - 2.5f * s, cy - 4.5f * s);
        chevron.lineTo (cx + 2.5f * s, cy);
        chevron.lineTo (cx - 2.5f * s, cy + 4.5f * s);
        g.setColour (c);
        g.strokePath (chevron, juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        // The label area gives up the chevron column, so text cannot run under it.
        tw -= aw;
    }

    g.setColour (c);
    // Ticked items are drawn in the bold face.
    g.setFont (fonts.get (isTicked, 15.0f * s, 0.0f));
    // One line with 2 px padding each side, squeezed to 90 % width before it is shortened.
    g.drawFittedText (text, roundedRect (tx + 2.0f * s, r.getY(), juce::jmax (tw - 4.0f * s, 0.0f), r.getHeight()),
                      juce::Justification::centredLeft, 1, 0.9f);

    if (shortcutText.isNotEmpty())
    {
        g.setFont (fonts.get (false, 13.0f * s, 0.0f));
        g.setColour (c.withMultipliedAlpha (0.7f));
        // The shortcut is right-aligned over the label's row with 6 px padding, at 70 % of the
        // label's alpha.
        g.drawText (shortcutText, roundedRect (tx + 6.0f * s, r.getY(), juce::jmax (tw - 12.0f * s, 0.0f), r.getHeight()),
                    juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& name)
{
    const auto s = menuScale;
    const auto a = area.toFloat();
    // Headers start 21 px in and 6 px down at scale 1, and are drawn dim, bold and upper-cased.
    const auto left = a.getX() + 21.0f * s;
    const auto top = a.getY() + 6.0f * s;
    const auto w = juce::jmax (a.getWidth() - 21.0f * s, 0.0f);
    const auto h = juce::jmax (a.getHeight() - 6.0f * s - 2.0f * s, 0.0f);
    g.setColour (palette().textDim);
    g.setFont (fonts.get (true, 11.5f * s, 0.12f));
    g.drawFittedText (name.toUpperCase(), roundedRect (left, top, w, h), juce::Justification::centredLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont() { return fonts.get (false, 15.0f * menuScale, 0.0f); }

void LookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int w, int h, bool isScrollUpArrow)
{
    g.fillAll (palette().panel);
    // The sign of e flips the triangle: for the up arrow the apex lies 2.5 px above centre and the
    // 10 px base 2.5 px below.
    const auto e = isScrollUpArrow ? -2.5f : 2.5f;
    const auto cx = (float) w / 2.0f;
    const auto cy = (float) h / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (cx - 5.0f, cy - e, cx + 5.0f, cy - e, cx, cy + e);
    g.setColour (palette().textDim);
    g.fillPath (arrow);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    const auto s = menuScale;
    if (isSeparator)
    {
        // Separators ask for 50 px of width and 9 px of height at scale 1.
        idealWidth = 50;
        idealHeight = roundInt (9.0f * s);
    }
    else if (standardMenuItemHeight < 0)
    {
        // A section header: the framework adds half the height and a quarter of the width afterwards.
        idealHeight = roundInt (24.0f * s * 2.0f / 3.0f);
        // At scale 1 the header asks for 16 px, which becomes 24 once half is added; the width is
        // multiplied by 0.8, so adding a quarter restores 30 px of padding plus the upper-cased
        // text width.
        idealWidth = roundInt ((30.0f * s + textWidth (fonts.get (true, 11.5f * s, 0.12f), text.toUpperCase())) * 0.8f);
    }
    else
    {
        // Ordinary items are 28 px tall and leave 70 px beside the text width for the tick column,
        // chevron and padding; the width is measured in the bold face, so a ticked label still
        // fits.
        idealHeight = roundInt (28.0f * s);
        idealWidth = roundInt (70.0f * s + textWidth (fonts.get (true, 15.0f * s, 0.0f), text));
    }
}

// A 6 px border at scale 1, rounded to whole pixels.
int LookAndFeel::getPopupMenuBorderSize() { return roundInt (6.0f * menuScale); }

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // Only labels still in the default sans face switch to the kit face, keeping their bold flag
    // and height; labels given any other typeface keep it.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return fonts.get (font.isBold(), font.getHeight(), 0.0f);
    return font;
}

juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text) const
{
    const auto& p = palette();
    const auto split = text.indexOfChar ('\n');
    // Everything before the first newline is the title; with no newline the whole text is the
    // title and the body is empty.
    const auto title = split < 0 ? text : text.substring (0, split);
    // The body keeps its leading newline, so it starts on its own line below the title.
    const auto body = split < 0 ? juce::String() : text.substring (split);

    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (title, fonts.get (true, 14.0f, 0.0f), p.text);
    if (body.isNotEmpty())
        s.append (body, fonts.get (false, 13.5f, 0.0f), p.textDim);

    juce::TextLayout layout;
    // Lines wrap at 320 px.
    layout.createLayout (s, 320.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> pos,
                                                    juce::Rectangle<int> parent)
{
    const auto layout = tooltipLayout (text);
    // Padding of 24 and 16 matches the 12 px and 8 px insets that drawTooltip uses for the text.
    const auto w = (int) std::ceil (layout.getWidth()) + 24;
    const auto h = (int) std::ceil (layout.getHeight()) + 16;
    // The tooltip goes to the side of the pointer that faces the parent's centre: when the pointer
    // is in the right half its right edge sits 12 px left of it, otherwise its left edge sits 24
    // px to the right; vertically it goes 6 px above or below in the same way, then it is pushed
    // inside the parent.
    const auto x = parent.getX() + parent.getWidth() / 2 < pos.x ? pos.x - w - 12 : pos.x + 24;
    const auto y = parent.getY() + parent.getHeight() / 2 < pos.y ? pos.y - h - 6 : pos.y + 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parent);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int w, int h)
{
    const auto& p = palette();
    g.setColour (p.panel);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);
    g.setColour (p.outline);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 6.0f, 1.0f);
    // Lays out the same text again as getTooltipBounds does, so the content matches the size
    // chosen there.
    tooltipLayout (text).draw (g, juce::Rectangle<float> (12.0f, 8.0f, (float) juce::jmax (w - 24, 0),
                                                          (float) juce::jmax (h - 16, 0)));
}
void LookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int w, int h, double progress,
                                   const juce::String& text)
{
    const auto track = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);
    // A corner radius of half the height gives pill-shaped ends.
    const float radius = (float) h * 0.5f;
    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (track, radius);

    g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
    // Values from 0 to 1 fill that fraction of the track; anything else, such as the framework's
    // negative value for an unknown length, shows the sweep instead.
    if (progress >= 0.0 && progress <= 1.0)
    {
        g.fillRoundedRectangle (track.withWidth ((float) w * (float) progress), radius);
    }
    else
    {
        // Unknown length: a third of the track sweeps across.
        const auto phase = (double) (juce::Time::getMillisecondCounter() % 1500) / 1500.0;
        const float width = (float) w / 3.0f;
        g.saveState();
        g.reduceClipRegion (track.toNearestInt());
        // Over each 1.5 s cycle the segment moves from wholly left of the track to wholly right of
        // it; with w 300 the segment is 100 wide, and at phase 0.5 its left edge is 0.5 × 400 −
        // 100 = 100. The clip trims it at both ends.
        g.fillRoundedRectangle ({ (float) (phase * (w + width)) - width, 0.0f, width, (float) h }, radius);
        g.restoreState();
    }

    if (text.isNotEmpty())
    {
        g.setColour (palette().text);
        // The label is 75 % of the bar height, capped at 13.
        g.setFont (fonts.get (true, juce::jmin (13.0f, (float) h * 0.75f), 0.0f));
        g.drawText (text, track, juce::Justification::centred, false);
    }
}

void LookAndFeel::drawFileBrowserRow (juce::Graphics& g, int w, int h, const juce::File&, const juce::String& filename,
                                      juce::Image* icon, const juce::String& fileSizeDescription,
                                      const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                      int, juce::DirectoryContentsDisplayComponent& list)
{
    const auto* listComponent = dynamic_cast<juce::Component*> (&list);
    // Colours come from the list component when the display is one, otherwise from this look and
    // feel's own table.
    const auto colour = [&] (int id) { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };
    if (isItemSelected)
        g.fillAll (colour (juce::DirectoryContentsDisplayComponent::highlightColourId));

    // A 32 px icon column; images only shrink to fit and never grow.
    const int x = 32;
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, (float) x - 4.0f, (float) h - 4.0f);
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, x - 4, h - 4, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    else if (auto* picture = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        picture->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    g.setColour (colour (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                        : juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont (fonts.get (false, (float) h * 0.6f, 0.0f));
    // Size and date columns appear only for files in rows wider than 450 px. The name then ends at
    // 70 % of the width, the size runs to 8 px short of 80 %, and the date to 8 px short of the
    // right edge. At w 600: name 32 to 420, size 420 to 472, date 480 to 592.
    const bool details = w > 450 && ! isDirectory;
    const int nameWidth = details ? juce::roundToInt ((float) w * 0.7f) - x : w - x;
    g.drawFittedText (filename, x, 0, nameWidth, h, juce::Justification::centredLeft, 1);
    if (! details)
        return;

    g.setColour (palette().textDim);
    g.setFont (fonts.get (false, (float) h * 0.5f, 0.0f));
    const int sizeX = juce::roundToInt ((float) w * 0.7f), dateX = juce::roundToInt ((float) w * 0.8f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, h, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, w - 8 - dateX, h, juce::Justification::centredRight, 1);
}
} // namespace pyrel
