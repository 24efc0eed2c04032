/*
 * Paints a reference sheet of the widget kit: knobs, keys, dark header keys, preset field, engage
 * key, meters and look-and-feel pieces, each shown as a row of states with a caption under it.
 * drawAll stacks the rows from the top. Each draw…Row method takes the y where its row starts and
 * returns where the next row begins, and drawAll records the final height in sheetHeight.
 * Components are built on the stack, put into a state and painted at a translated origin through
 * paintComponent, so none is ever added to a window. The constructor runs drawAll once on a tiny
 * image so that render knows the height before it sizes its own image.
 */
#include "GallerySheet.h"

#include "kit/DarkKey.h"
#include "kit/Draw.h"
#include "kit/EngageKey.h"
#include "kit/FootKey.h"
#include "kit/KnobLayout.h"
#include "kit/LedMeter.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "kit/PresetField.h"
#include "kit/RoomKnob.h"

#include <cmath>

namespace
{
using pyrelkit::State;

// Pairs a caption with the State it shows. The State is built positionally, so the captions in
// knobStates are the only description of which flags each entry sets.
struct NamedState
{
    const char* name;
    State state;
};

// Seven states at 170 units a cell fill a knob row from x 10 to 1200, inside the 1240-wide sheet.
// The last entry shows three flags set at once.
const NamedState knobStates[] = {
    { "normal", {} },
    { "hover", { true, false, false, false, false } },
    { "down", { true, true, false, false, false } },
    { "disabled", { false, false, true, false, false } },
    { "focused", { false, false, false, true, false } },
    { "learning", { false, false, false, false, true } },
    { "disabled focused learning", { false, false, true, true, true } },
};

// Draws a component as if it were a child placed at (x, y). The saved state undoes the translation
// and clip afterwards, so consecutive calls don't accumulate offsets. Passing true to
// paintEntireComponent makes it ignore the component's alpha level.
void paintComponent (juce::Graphics& g, juce::Component& c, float x, float y)
{
    juce::Graphics::ScopedSaveState save (g);
    g.addTransform (juce::AffineTransform::translation (x, y));
    g.reduceClipRegion (c.getLocalBounds()); // as a parent clips its children
    c.paintEntireComponent (g, true);
}

// The editor's background band colour behind the knobs.
const juce::Colour canvas { 0xFF26282E };
} // namespace

GallerySheet::GallerySheet() : fonts (pyrel::Fonts::fromResources()), kitFonts (pyrelkit::KitFonts::fromResources())
{
    // The throwaway 4 by 4 image runs the same layout code as render, only to set sheetHeight.
    // Without it, render would make an image of height zero.
    juce::Image probe (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (probe);
    drawAll (g); // measures the sheet height
}

// The image size is the unscaled width and height times scale, and the scale transform makes
// drawAll's unscaled coordinates fill it. At scale 2 the sheet is 2480 pixels wide.
juce::Image GallerySheet::render (float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt ((float) sheetHeight * scale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    drawAll (g);
    return image;
}

// Centres text in a 170 by 14 box whose left edge is x, matching the 170-unit cells of the state
// rows. Callers therefore pass the cell's left edge, not its centre.
void GallerySheet::caption (juce::Graphics& g, const juce::String& text, float x, float y)
{
    g.setColour (pyrel::palette().textDim);
    g.setFont (fonts.get (false, 11.0f, 0.0f));
    g.drawText (text, juce::Rectangle<float> (x, y, 170.0f, 14.0f), juce::Justification::centred, false);
}

// Each row call returns the y below itself, so a row can be resized without touching the others.
// The 10-unit top margin is repeated below the last row.
void GallerySheet::drawAll (juce::Graphics& g)
{
    g.fillAll (canvas);
    float y = 10.0f;
    y = drawKnobRow (g, y, "Orbit", 0, 150.0f, "2 bars", false, 0.55f);
    y = drawKnobRow (g, y, "Direction", 0, 150.0f, juce::String (juce::CharPointer_UTF8 ("-45\xc2\xb0")), true, 0.375f);
    y = drawKnobRow (g, y, "Room", 1, 56.0f, "35 %", false, 0.35f);
    y = drawKnobRow (g, y, "Mix", 2, 22.0f, "100 %", false, 1.0f);
    y = drawKeyRow (g, y);
    y = drawDarkKeyRows (g, y);
    y = drawHeaderRow (g, y);
    y = drawMeterRow (g, y);
    y = drawLookAndFeelRow (g, y);
    sheetHeight = (int) y + 10;
}

// Draws one knob size in every state of knobStates. sizeIndex is cast straight to
// pyrelkit::KnobSize, so drawAll must pass valid enumerators. Row height and the centre's offset
// from y depend on the size: 230 and 110 for large, 130 and 60 for medium, 80 and 36 otherwise.
float GallerySheet::drawKnobRow (juce::Graphics& g, float y, const char* title, int sizeIndex, float d,
                                 const juce::String& value, bool bipolar, float proportion)
{
    const auto size = (pyrelkit::KnobSize) sizeIndex;
    const auto& accent = pyrel::palette().accent;
    const float cell = 170.0f;
    const float rowHeight = size == pyrelkit::KnobSize::large ? 230.0f : size == pyrelkit::KnobSize::medium ? 130.0f : 80.0f;
    const float cy = y + (size == pyrelkit::KnobSize::large ? 110.0f : size == pyrelkit::KnobSize::medium ? 60.0f : 36.0f);

    // One knob object serves all cells. Its painter does the drawing, and its own position only
    // serves as the reference point that small-size layout items are shifted from.
    bnrlkit::RoomKnob knob (kitFonts, pyrelkit::Finish::pearl, size, title, accent, { 100.0f, 100.0f }, d);
    knob.painter.bipolar = bipolar;
    // The value text is fixed, so every cell shows the same readout whatever proportion is drawn.
    knob.valueText = [value] (double) { return value; };

    float x = 10.0f;
    for (const auto& s : knobStates)
    {
        const juce::Point<float> c (x + cell / 2.0f, cy);
        knob.painter.draw (g, c, d, proportion, s.state);
        pyrelkit::Layout items;
        // Small knobs take their text layout from the component, which lays it out around
        // knob.centre. Adding c minus that centre moves each item into the current cell. Example:
        // for the first cell c is (95, cy), so items shift by 95 minus centre.x across and cy
        // minus centre.y down.
        if (size == pyrelkit::KnobSize::small)
        {
            // setEnabled comes before kitLayout so the layout is built with this cell's
            // enablement.
            knob.setEnabled (! s.state.disabled);
            items = knob.kitLayout();
            for (auto& item : items)
                item.area = item.area + (c - knob.centre);
        }
        else
        {
            // Medium and large sizes build their texts directly, and the third text is empty
            // except on large knobs. Bipolar rows replace them with a where-it-starts label and
            // left and right ends.
            pyrelkit::KnobTexts texts { title, value, size == pyrelkit::KnobSize::large ? "PER CIRCLE" : "", "OFF", "8 BARS" };
            if (bipolar)
                texts = { title, value, "WHERE IT STARTS", "LEFT", "RIGHT" };
            items = pyrelkit::knobLayout (kitFonts, pyrelkit::Finish::pearl, size, c, d, texts, s.state, accent,
                                          knob.painter.insideInk());
        }
        for (const auto& item : items)
            item.draw (g);
        caption (g, s.name, x, y + rowHeight - 16.0f);
        x += cell;
    }
    return y + rowHeight;
}

// Draws seven button states, each 110-wide key centred in its 170 cell by a 30-unit inset. A
// second band below holds a short key with a long label and a real FootKey component.
float GallerySheet::drawKeyRow (juce::Graphics& g, float y)
{
    const auto& accent = pyrel::palette().accent;
    struct KeyCase
    {
        const char* name;
        bool lit;
        State state;
    };
    const KeyCase cases[] = {
        { "normal", false, {} },
        { "hover", false, { true, false, false, false, false } },
        { "down", false, { true, true, false, false, false } },
        { "disabled", false, { false, false, true, false, false } },
        { "lit", true, {} },
        { "lit down", true, { true, true, false, false, false } },
        { "lit disabled", true, { false, false, true, false, false } },
    };
    float x = 10.0f;
    for (const auto& k : cases)
    {
        pyrelkit::Draw::button (g, kitFonts, pyrelkit::Finish::pearl, { x + 30.0f, y + 10.0f, 110.0f, 28.0f }, "Sync",
                                k.lit, k.state, accent, pyrelkit::Icon::none, true);
        caption (g, k.name, x, y + 44.0f);
        x += 170.0f;
    }
    // A label too long for its key shrinks to its floor.
    pyrelkit::Draw::button (g, kitFonts, pyrelkit::Finish::pearl, { 10.0f + 30.0f, y + 66.0f, 110.0f, 16.0f },
                            "Synchronised", false, {}, accent, pyrelkit::Icon::none, true);
    caption (g, "16 high, long label", 10.0f, y + 86.0f);
    // Unlike the Draw::button calls above, this is a component. It is sized, toggled on without
    // notifying listeners, and painted like a child through paintComponent.
    bnrlkit::FootKey sync (kitFonts, pyrelkit::Finish::pearl, "Sync", "SYNC", accent, true);
    sync.setBounds (0, 0, 110, 30);
    sync.setToggleState (true, juce::dontSendNotification);
    paintComponent (g, sync, 180.0f + 30.0f, y + 62.0f);
    caption (g, "FootKey component, lit", 180.0f, y + 96.0f);
    return y + 116.0f;
}

// Five rows, one per state, and the row index decides everything: row 1 hover, row 2 down, row 3
// lit, row 4 disabled, row 0 none of these. Ten 28-wide keys and one 44-wide key with 6-unit gaps
// run from x 20 to 404, inside the 620-wide bar.
float GallerySheet::drawDarkKeyRows (juce::Graphics& g, float y)
{
    struct KeyDef
    {
        const char* name;
        pyrel::Icon icon;
        const char* text;
        int width;
    };
    const KeyDef keys[] = {
        { "Menu", pyrel::Icon::menu, "", 28 },       { "Save", pyrel::Icon::save, "", 28 },
        { "Previous preset", pyrel::Icon::previous, "", 28 }, { "Next preset", pyrel::Icon::next, "", 28 },
        { "A", pyrel::Icon::none, "A", 28 },          { "B", pyrel::Icon::none, "B", 28 },
        { "A>B", pyrel::Icon::none, "A>B", 44 },      { "Undo", pyrel::Icon::undo, "", 28 },
        { "Redo", pyrel::Icon::redo, "", 28 },        { "Settings", pyrel::Icon::settings, "", 28 },
        { "Help", pyrel::Icon::help, "", 28 },
    };
    const char* states[] = { "normal", "hover", "down", "lit", "disabled" };
    for (int row = 0; row < 5; ++row)
    {
        g.setColour (pyrel::palette().bar);
        g.fillRect (10.0f, y, 620.0f, 40.0f);
        float x = 20.0f;
        for (const auto& k : keys)
        {
            // A fresh key per cell means no state carries over from the previous cell.
            pyrel::DarkKey key (fonts, k.name, k.icon, k.text);
            key.setBounds (0, 0, k.width, 28);
            key.lit = row == 3;
            key.setEnabled (row != 4);
            key.setState (row == 1 ? juce::Button::buttonOver
                                   : row == 2 ? juce::Button::buttonDown : juce::Button::buttonNormal);
            paintComponent (g, key, x, y + 6.0f);
            x += (float) k.width + 6.0f;
        }
        caption (g, states[row], 640.0f, y + 13.0f);
        y += 44.0f;
    }
    // The icons large, to check the line art.
    float x = 830.0f;
    // The icon grid sits beside the dark key rows: top goes back up the five 44-unit rows to where
    // the first row started.
    const float top = y - 44.0f * 5.0f;
    // Icon values 1 to 9 are cast from ints and laid out three per row at a 60-unit pitch. Each
    // 54-unit box is inset by 9 before the icon is drawn, so the grid is 174 units square.
    for (int icon = 1; icon <= 9; ++icon)
    {
        const juce::Rectangle<float> area (x + (float) ((icon - 1) % 3) * 60.0f, top + (float) ((icon - 1) / 3) * 60.0f,
                                           54.0f, 54.0f);
        g.setColour (pyrel::palette().bar);
        g.fillRect (area);
        pyrel::drawIcon (g, (pyrel::Icon) icon, area.reduced (9.0f), pyrel::palette().text);
    }
    return y + 10.0f;
}

// A 100-high bar holds three preset fields at 230-unit spacing and four engage keys at 160-unit
// spacing. The engage captions form a two-by-two block starting at x 660, because the keys already
// reach x 636.
float GallerySheet::drawHeaderRow (juce::Graphics& g, float y)
{
    g.setColour (pyrel::palette().bar);
    g.fillRect (10.0f, y, 1220.0f, 100.0f);
    const char* states[] = { "normal", "hover", "down" };
    for (int i = 0; i < 3; ++i)
    {
        pyrel::PresetField field (fonts);
        field.setBounds (0, 0, 216, 28);
        // The third field gets a long name to show how an overlong preset name fits in 216 units.
        field.presetName = i == 2 ? "Slow Circle Round The Whole Room" : "Wide Orbit";
        field.tag = i == 1 ? "User" : "Factory";
        field.setState (i == 1 ? juce::Button::buttonOver : i == 2 ? juce::Button::buttonDown : juce::Button::buttonNormal);
        paintComponent (g, field, 20.0f + (float) i * 230.0f, y + 8.0f);
        caption (g, states[i], 20.0f + (float) i * 230.0f + 23.0f, y + 38.0f);
    }
    const char* engageStates[] = { "engaged", "engaged down", "bypassed", "bypassed hover" };
    for (int i = 0; i < 4; ++i)
    {
        pyrel::EngageKey engage (fonts);
        engage.setBounds (0, 0, 136, 40);
        // The first two keys are engaged and the last two bypassed. Each pair is shown first
        // normal, then pressed or hovered, as named in engageStates.
        engage.engaged = i < 2;
        engage.setState (i == 1 ? juce::Button::buttonDown : i == 3 ? juce::Button::buttonOver : juce::Button::buttonNormal);
        paintComponent (g, engage, 20.0f + (float) i * 160.0f, y + 56.0f);
    }
    for (int i = 0; i < 4; ++i)
        caption (g, engageStates[i], 660.0f + (float) (i % 2) * 170.0f, y + 56.0f + (float) (i / 2) * 20.0f);
    return y + 110.0f;
}

// Levels are linear gains from decibels, 10 to the power dB/20: -12 dB gives about 0.251 and -24
// dB about 0.063.
float GallerySheet::drawMeterRow (juce::Graphics& g, float y)
{
    struct MeterCase
    {
        const char* name;
        float left, right;
    };
    const MeterCase cases[] = {
        { "silent", 0.0f, 0.0f },
        { "-12 dB / -24 dB", std::pow (10.0f, (-12.0f) / 20.0f), std::pow (10.0f, (-24.0f) / 20.0f) },
        { "0 dB", 1.0f, 1.0f },
        { "-1.6 dB / -1.5 dB", std::pow (10.0f, (-1.6f) / 20.0f), std::pow (10.0f, (-1.5f) / 20.0f) },
    };
    float x = 10.0f;
    for (const auto& m : cases)
    {
        // Only the first cell, at x 10, is labelled IN. The later cells start at 180 and above and
        // are labelled OUT.
        pyrel::LedMeter meter (fonts, x < 100.0f ? "IN" : "OUT");
        meter.setBounds (0, 0, 120, 56);
        // Each meter receives a single push with its case's levels.
        meter.push (m.left, m.right, 1.0 / 30.0);
        paintComponent (g, meter, x + 25.0f, y);
        caption (g, m.name, x, y + 60.0f);
        x += 170.0f;
    }
    return y + 84.0f;
}

// Calls the look-and-feel drawing methods directly for pieces that have no component of their own,
// then paints two real TextButtons in normal and hover states.
float GallerySheet::drawLookAndFeelRow (juce::Graphics& g, float y)
{
    pyrel::LookAndFeel laf (fonts);
    // Popup menu items at menu scale 1.
    {
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::translation (20.0f, y));
        g.reduceClipRegion (0, 0, 240, 200); // menu painting fills its whole clip
        laf.drawPopupMenuBackground (g, 240, 200);
        laf.drawPopupMenuSectionHeader (g, { 6, 6, 228, 24 }, "Factory");
        // The boolean arguments follow juce::LookAndFeel's drawPopupMenuItem order: separator,
        // active, highlighted, ticked, submenu. The rows cover ticked, highlighted with a
        // shortcut, submenu, a 9-high separator, inactive, and ticked plus highlighted.
        laf.drawPopupMenuItem (g, { 6, 30, 228, 28 }, false, true, false, true, false, "Wide Orbit", "", nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 6, 58, 228, 28 }, false, true, true, false, false, "Close Whisper", "Ctrl+1", nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 6, 86, 228, 28 }, false, true, false, false, true, "More", "", nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 6, 114, 228, 9 }, true, true, false, false, false, "", "", nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 6, 123, 228, 28 }, false, false, false, false, false, "Inactive item", "", nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 6, 151, 228, 28 }, false, true, true, true, false, "Ticked and highlighted", "", nullptr, nullptr);
        // The arrow gets its own 20-high strip. The clip and origin move there, so the call's 240
        // by 20 area lands at y 180 of the menu.
        g.reduceClipRegion (0, 180, 240, 20);
        g.setOrigin (0, 180);
        laf.drawPopupMenuUpDownArrow (g, 240, 20, false);
    }
    // Tooltip and text buttons.
    {
        const auto text = juce::String ("Orbit\nHow many bars one circle round the head takes.");
        // Only the width and height of these bounds are used. The tooltip is drawn at the
        // translated origin, not at the bounds' position.
        const auto bounds = laf.getTooltipBounds (text, { 0, 0 }, { 0, 0, 1000, 1000 });
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::translation (290.0f, y));
        laf.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
    }
    const char* buttons[] = { "OK", "Cancel" };
    for (int i = 0; i < 2; ++i)
    {
        juce::TextButton button (buttons[i]);
        // laf is declared before the loop, so it outlives both buttons, which are destroyed at the
        // end of each pass.
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 100, 30);
        paintComponent (g, button, 290.0f + (float) i * 110.0f, y + 120.0f);
        juce::TextButton hover (buttons[i]);
        hover.setLookAndFeel (&laf);
        hover.setBounds (0, 0, 100, 30);
        // setState forces the hover look without a mouse; the other button stays in its normal
        // state.
        hover.setState (juce::Button::buttonOver);
        paintComponent (g, hover, 290.0f + (float) i * 110.0f, y + 160.0f);
    }
    return y + 230.0f;
}
