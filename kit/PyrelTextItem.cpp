/*
 * Draws a text item in its area and measures the bounds of its visible glyph outlines.
 */
#include "kit/PyrelTextItem.h"

namespace pyrel
{
juce::Rectangle<float> TextItem::ink() const
{
    juce::GlyphArrangement glyphs;
    // The line is cut to the area width, then justified inside the area as draw does.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}

void TextItem::draw (juce::Graphics& g) const
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, justification, false);
}
} // namespace pyrel
