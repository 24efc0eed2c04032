/*
 * Checks the kit's Fonts and LookAndFeel. It covers font choice with a fallback, which text
 * buttons count as primary and how they are painted, popup menu sizes scaled by menuScale, and
 * highlighted menu rows. It also covers tooltip placement and its two-style text, the installed
 * palette colours, and the drawing of progress bars and file browser rows. Painting tests render
 * into an image with kittest::render and compare sampled pixels with palette colours within a
 * small kittest::distance. The samples sit inside filled areas, so anti-aliased edges do not
 * affect the result.
 */
#include "KitTestSupport.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

using kittest::fonts;

TEST (KitFonts, EmbeddedFacesLoadAndMissingFacesFallBackToDefaultSansSerif)
{
    // Both embedded faces must load; a bold request returns faces[1].
    const auto& f = fonts();
    ASSERT_NE (f.faces[0], nullptr);
    ASSERT_NE (f.faces[1], nullptr);
    EXPECT_EQ (f.get (true, 14.0f, 0.0f).getTypefaceName(), f.faces[1]->getName());
    EXPECT_FLOAT_EQ (f.get (false, 13.5f, 0.0f).getHeight(), 13.5f);
    // The kerning argument is passed straight through to the font, including zero.
    EXPECT_FLOAT_EQ (f.get (true, 12.0f, 0.18f).getExtraKerningFactor(), 0.18f);
    EXPECT_FLOAT_EQ (f.get (true, 12.0f, 0.0f).getExtraKerningFactor(), 0.0f);

    // A Fonts with no faces loaded still returns usable fonts: the default sans-serif name at the
    // requested height, bold only when asked.
    const pyrel::Fonts empty;
    const auto bold = empty.get (true, 14.0f, 0.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (bold.getHeight(), 14.0f);
    EXPECT_FALSE (empty.get (false, 14.0f, 0.0f).isBold());
}

TEST (KitLookAndFeel, PrimaryButtonsAreToggledIdentifiedOrSaveAndOk)
{
    struct Case
    {
        const char* text;
        const char* id;
        bool toggled;
        bool primary;
    };
    // Primary means toggled on, a component ID of exactly "primary", or a text of exactly "Save"
    // or "OK". The match is case-sensitive, a trailing space breaks it, and the ID "secondary"
    // does not count.
    const Case cases[] = {
        { "Cancel", "", false, false },     { "Cancel", "", true, true },   { "Save", "", false, true },
        { "OK", "", false, true },          { "ok", "", false, false },     { "Download", "primary", false, true },
        { "Later", "secondary", false, false }, { "Save ", "", false, false },
    };
    for (const auto& c : cases)
    {
        juce::TextButton b (c.text);
        b.setComponentID (c.id);
        b.setToggleState (c.toggled, juce::dontSendNotification);
        EXPECT_EQ (pyrel::LookAndFeel::isPrimary (b), c.primary) << c.text << " / " << c.id;
    }
}

TEST (KitLookAndFeel, PrimaryButtonBodyIsLightAndSecondaryDark)
{
    pyrel::LookAndFeel laf (fonts());
    for (const auto* text : { "OK", "Cancel" })
    {
        juce::TextButton b (text);
        b.setBounds (0, 0, 100, 30);
        const auto image = kittest::render (100, 30, 1.0f, juce::Colours::black, [&] (juce::Graphics& g)
                                            { laf.drawButtonBackground (g, b, juce::Colours::red, false, false); });
        // (8, 15) lies inside the body and left of the centred label.
        const auto body = image.getPixelAt (8, 15);
        const auto expected = juce::String (text) == "OK" ? pyrel::palette().text : pyrel::palette().surface;
        EXPECT_LE (kittest::distance (body, expected), 2) << text;
    }
}

TEST (KitLookAndFeel, TextButtonFontIsBoldAndCappedAt15)
{
    pyrel::LookAndFeel laf (fonts());
    juce::TextButton b ("OK");
    // The height is 0.55 of the button height, capped at 15. So 20 gives 11 and 10 gives 5.5,
    // while 40 would give 22 and is capped.
    for (auto [height, expected] : { std::pair { 20, 11.0f }, { 40, 15.0f }, { 10, 5.5f } })
    {
        const auto font = laf.getTextButtonFont (b, height);
        EXPECT_FLOAT_EQ (font.getHeight(), expected) << height;
        EXPECT_EQ (font.getTypefaceName(), fonts().faces[1]->getName());
    }
}

TEST (KitLookAndFeel, MenuItemSizesFollowMenuScale)
{
    pyrel::LookAndFeel laf (fonts());
    struct Case
    {
        float scale;
        int item, separator, header;
    };
    for (const auto& c : { Case { 0.75f, 21, 7, 18 }, Case { 1.0f, 28, 9, 24 }, Case { 1.5f, 42, 14, 36 } })
    {
        // menuScale is a plain field read by each size query, so it can change between calls.
        laf.menuScale = c.scale;
        int w = 0, h = 0;
        // An item is 28 px tall at scale 1, 21 at 0.75 and 42 at 1.5.
        laf.getIdealPopupMenuItemSize ("Wide Orbit", false, 17, w, h);
        EXPECT_EQ (h, c.item) << c.scale;
        // The width is 70 × scale plus the text's width in the bold face at 15 × scale px,
        // rounded.
        EXPECT_EQ (w, juce::roundToInt (70.0f * c.scale + fonts().get (true, 15.0f * c.scale, 0.0f).getStringWidthFloat ("Wide Orbit")));
        // A separator is 9 × scale tall, rounded (1.5 gives 13.5, then 14), and always 50 wide.
        laf.getIdealPopupMenuItemSize ("", true, 17, w, h);
        EXPECT_EQ (h, c.separator) << c.scale;
        EXPECT_EQ (w, 50);
        // The framework enlarges a header by half its height.
        laf.getIdealPopupMenuItemSize ("Factory", false, -1, w, h);
        // At scale 1 the reported height is 16, which the framework shows as 24.
        EXPECT_EQ (h + h / 2, c.header) << c.scale;
        EXPECT_EQ (laf.getPopupMenuBorderSize(), juce::roundToInt (6.0f * c.scale));
        // The popup menu font follows the same scale: 15 px at scale 1.
        EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 15.0f * c.scale);
    }
}

TEST (KitLookAndFeel, HighlightedMenuItemIsLightWithDarkText)
{
    pyrel::LookAndFeel laf (fonts());
    // Renders one 200 by 28 item named "Item" on the panel colour, with the highlighted and active
    // flags as given.
    const auto draw = [&] (bool highlighted, bool active)
    {
        return kittest::render (200, 28, 1.0f, pyrel::palette().panel, [&] (juce::Graphics& g)
                                { laf.drawPopupMenuItem (g, { 0, 0, 200, 28 }, false, active, highlighted, false, false,
                                                         "Item", "", nullptr, nullptr); });
    };
    // Right of the text the row shows its body colour.
    EXPECT_LE (kittest::distance (draw (true, true).getPixelAt (150, 14), pyrel::palette().text), 2);
    // An unhighlighted row leaves the panel colour showing.
    EXPECT_LE (kittest::distance (draw (false, true).getPixelAt (150, 14), pyrel::palette().panel), 2);
    // An inactive item stays unfilled even when highlighted.
    EXPECT_LE (kittest::distance (draw (true, false).getPixelAt (150, 14), pyrel::palette().panel), 2);
}

TEST (KitLookAndFeel, TooltipSitsAwayFromTheParentCentreAndStaysInside)
{
    pyrel::LookAndFeel laf (fonts());
    const juce::String text ("Orbit\nHow many bars one circle takes.");
    const auto layout = laf.tooltipLayout (text);
    // The tooltip is its text layout rounded up, plus 24 px in width and 16 px in height.
    const auto w = (int) std::ceil (layout.getWidth()) + 24;
    const auto h = (int) std::ceil (layout.getHeight()) + 16;
    const juce::Rectangle<int> parent (0, 0, 960, 600);

    struct Case
    {
        juce::Point<int> pos;
        juce::Point<int> topLeft;
    };
    // Each axis is decided on its own against the parent's centre (480, 300). At or before the
    // centre, the tip starts 24 px right of or 6 px below the pointer; past it, the tip ends 12 px
    // left of or 6 px above it. So (100, 500) goes right and above, and (900, 20) goes left and
    // below.
    const Case cases[] = {
        { { 480, 300 }, { 504, 306 } },             // exactly at the centre: right and below
        { { 481, 301 }, { 481 - w - 12, 301 - h - 6 } }, // one past it: left and above
        { { 100, 500 }, { 124, 500 - h - 6 } },
        { { 900, 20 }, { 900 - w - 12, 26 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (laf.getTooltipBounds (text, c.pos, parent), juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, w, h))
            << c.pos.toString();

    // Pushed back inside near the parent's edge.
    const auto nearEdge = laf.getTooltipBounds (text, { 470, 590 }, { 0, 0, 960, 600 });
    // Near the bottom edge the tip is moved back fully inside the parent.
    EXPECT_TRUE (parent.contains (nearEdge));
    const auto clamped = laf.getTooltipBounds (text, { 20, 20 }, { 0, 0, 960, 40 });
    // In a parent only 40 tall, the tip's bottom is pinned to the parent's bottom.
    EXPECT_EQ (clamped.getBottom(), 40);

    // Larger than the parent: cut to it and placed at its top-left.
    const juce::Rectangle<int> tiny (10, 10, 50, 20);
    // A tip larger than the parent comes back equal to the parent itself.
    EXPECT_EQ (laf.getTooltipBounds (text, { 30, 15 }, tiny), tiny);
}

TEST (KitLookAndFeel, TooltipTitleIsBoldAndBodyDimOnItsOwnLine)
{
    pyrel::LookAndFeel laf (fonts());
    // Text without a newline is all title.
    const auto titleOnly = laf.tooltipLayout ("Room");
    ASSERT_EQ (titleOnly.getNumLines(), 1);
    const auto& run = *titleOnly.getLine (0).runs.getFirst();
    EXPECT_EQ (run.font.getTypefaceName(), fonts().faces[1]->getName());
    // The title uses the bold face at 14 px in the main text colour.
    EXPECT_FLOAT_EQ (run.font.getHeight(), 14.0f);
    EXPECT_EQ (run.colour, pyrel::palette().text);

    const auto both = laf.tooltipLayout ("Room\nHow much of a small room.");
    ASSERT_GE (both.getNumLines(), 2);
    // The last run of the last line belongs to the body, which is dimmer and 13.5 px.
    const auto& body = *both.getLine (both.getNumLines() - 1).runs.getLast();
    EXPECT_EQ (body.colour, pyrel::palette().textDim);
    EXPECT_FLOAT_EQ (body.font.getHeight(), 13.5f);
    // The body starts on a line below the title.
    EXPECT_GT (both.getLine (1).lineOrigin.y, both.getLine (0).lineOrigin.y);
}

TEST (KitLookAndFeel, PaletteColoursAreInstalled)
{
    pyrel::LookAndFeel laf (fonts());
    const auto& p = pyrel::palette();
    EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId), p.panel);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedTextColourId), p.ink);
    EXPECT_EQ (laf.findColour (juce::TextEditor::highlightColourId), p.accent.withAlpha (0.3f));
    EXPECT_EQ (laf.findColour (juce::ScrollBar::thumbColourId), p.textDim.withAlpha (0.5f));
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::outlineColourId), p.outline);
    // palette() hands back the same object on every call, so references to it stay valid.
    EXPECT_EQ (&pyrel::palette(), &p);
}

TEST (KitLookAndFeel, ProgressBarIsAccentOnSurfaceNotTheFrameworksBlue)
{
    pyrel::LookAndFeel laf (fonts());
    const auto& p = pyrel::palette();
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    // The bar must use the kit for drawProgressBar, and it is detached again before the locals go
    // out of scope.
    bar.setLookAndFeel (&laf);
    const auto image = kittest::render (200, 12, 1.0f, p.panel, [&] (juce::Graphics& g)
                                        { laf.drawProgressBar (g, bar, 200, 12, 0.5, {}); });
    // At progress 0.5 over 200 px, x 40 lies in the filled half and x 160 in the empty track.
    EXPECT_LE (kittest::distance (image.getPixelAt (40, 6), p.accent), 2) << "filled part";
    EXPECT_LE (kittest::distance (image.getPixelAt (160, 6), p.surface), 2) << "track";
    bar.setLookAndFeel (nullptr);
}

TEST (KitLookAndFeel, FileBrowserRowsUseTheKitFaceAndColours)
{
    pyrel::LookAndFeel laf (fonts());
    const auto& p = pyrel::palette();
    EXPECT_EQ (laf.findColour (juce::DirectoryContentsDisplayComponent::textColourId), p.text);
    EXPECT_EQ (laf.findColour (juce::ListBox::backgroundColourId), p.surface);

    // A selected row is filled with the kit's highlight, not the framework's.
    juce::WildcardFileFilter filter ("*", "*", {});
    // The list needs a thread to be constructed, but the thread is never started, so no folder is
    // scanned.
    juce::TimeSliceThread thread ("unused");
    juce::DirectoryContentsList contents (&filter, thread);
    juce::FileListComponent list (contents);
    list.setLookAndFeel (&laf);
    // The row is drawn as selected, with no icon.
    const auto image = kittest::render (300, 24, 1.0f, p.surface, [&] (juce::Graphics& g)
                                        { laf.drawFileBrowserRow (g, 300, 24, {}, "Lead.aurolenpreset", nullptr, "1 KB", "today",
                                                                  false, true, 0, list); });
    // Sampled near the right edge, away from the file name, where only the fill shows.
    EXPECT_LE (kittest::distance (image.getPixelAt (290, 2), p.surface.overlaidWith (p.accent.withAlpha (0.3f))), 2);
    list.setLookAndFeel (nullptr);
}
