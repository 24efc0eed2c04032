#include "kit/TextItem.h"

namespace pyrelkit
{
void TextItem::draw (juce::Graphics& g) const
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (2)))
        return;
    g.setFont (font);
    // Laid out once and drawn at each offset, as drawText would place it into the moved areas.
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    if (emboss)
    {
        // The outline sits 1 px out on every side and a little further below, like a pressed-in label.
        static constexpr float offsets[5][2] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { -1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.6f } };
        g.setColour (embossColour);
        for (const auto& o : offsets)
            glyphs.draw (g, juce::AffineTransform::translation (o[0], o[1]));
    }
    g.setColour (colour);
    glyphs.draw (g);
}
} // namespace pyrelkit
