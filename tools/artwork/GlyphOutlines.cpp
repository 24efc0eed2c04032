/*
 * Turns text in a given typeface into vector outlines placed in the logo's coordinates, and writes
 * any Path as SVG path data. set lays one line of glyphs at the origin with a height and an extra
 * kerning factor, and outline merges an arrangement into a single Path. word combines the two: it
 * measures a capital H to scale the font, bisects the letter spacing until one letter's ink lands
 * on a target x, then shifts the result onto the baseline and centre. toSvg walks a Path element
 * by element, keeping only the current pen point between elements.
 */
#include "GlyphOutlines.h"

juce::GlyphArrangement GlyphOutlines::set (const juce::Typeface::Ptr& face, const juce::String& text, float height,
                                           float kerning)
{
    juce::Font font (face);
    font.setHeight (height);
    font.setExtraKerningFactor (kerning);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs;
}

// The arrangement is taken by value, so the anchorLeft lambda in word can still read its glyphs
// after outlining them.
juce::Path GlyphOutlines::outline (juce::GlyphArrangement glyphs)
{
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::Path GlyphOutlines::word (const juce::Typeface::Ptr& face, const juce::String& text, float capHeight,
                                float baseline, float centreX, int anchorIndex, float anchorX)
{
    // The height of a flat capital gives the font height for the wanted cap height.
    const auto probe = outline (set (face, "H", 100.0f, 0.0f)).getBounds();
    // Cap height scales linearly with font height: if the H set at 100 is 70 units tall, a
    // capHeight of 35 gives a font height of 50.
    const float height = 100.0f * capHeight / probe.getHeight();

    // Where the anchor letter's ink starts once the word is centred; it moves left as the
    // spacing widens, so bisect the spacing.
    auto anchorLeft = [&] (float kerning)
    {
        auto glyphs = set (face, text, height, kerning);
        const auto ink = outline (glyphs).getBounds();
        juce::Path letter;
        glyphs.getGlyph (anchorIndex).createPath (letter);
        return letter.getBounds().getX() + centreX - ink.getCentreX();
    };
    // The bracket spans -0.1 to 0.6 of the font height; 40 halvings shrink it by 2^40. If anchorX
    // is out of reach, the search ends at one end of the bracket.
    float lo = -0.1f, hi = 0.6f;
    for (int i = 0; i < 40; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        (anchorLeft (mid) > anchorX ? lo : hi) = mid;
    }
    // The word is set once more at the midpoint of the final bracket.
    auto path = outline (set (face, text, height, 0.5f * (lo + hi)));

    // The arrangement's baseline is y 0; the capital H's bottom marks it exactly.
    const auto h = outline (set (face, "H", height, 0.0f)).getBounds();
    const auto ink = path.getBounds();
    // The horizontal shift is the same one anchorLeft assumed, so the anchor letter stays on
    // anchorX, while the vertical shift moves the H's bottom, the arrangement's baseline, onto
    // baseline.
    path.applyTransform (juce::AffineTransform::translation (centreX - ink.getCentreX(), baseline - h.getBottom()));
    return path;
}

juce::String GlyphOutlines::toSvg (const juce::Path& path)
{
    // Two decimals, then trailing zeros and a bare point are dropped: 3.50 prints as 3.5 and 12.00
    // as 12.
    auto n = [] (float v) { return juce::String (v, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); };
    auto pt = [&n] (float x, float y) { return n (x) + " " + n (y); };

    juce::String svg;
    juce::Path::Iterator it (path);
    // The pen position is the start point that the quadratic-to-cubic conversion needs; closePath
    // leaves it unchanged.
    float lastX = 0.0f, lastY = 0.0f;
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                svg << "M" << pt (it.x1, it.y1) << " ";
                lastX = it.x1; lastY = it.y1;
                break;
            case juce::Path::Iterator::lineTo:
                svg << "L" << pt (it.x1, it.y1) << " ";
                lastX = it.x1; lastY = it.y1;
                break;
            case juce::Path::Iterator::quadraticTo:
            {
                // Degree elevation: control points two thirds of the way to the quadratic one.
                const float c1x = lastX + 2.0f / 3.0f * (it.x1 - lastX), c1y = lastY + 2.0f / 3.0f * (it.y1 - lastY);
                // Example: from (0, 0) with control (3, 3) to (6, 0), c1 is (2, 2) and c2 is (4,
                // 2).
                const float c2x = it.x2 + 2.0f / 3.0f * (it.x1 - it.x2), c2y = it.y2 + 2.0f / 3.0f * (it.y1 - it.y2);
                svg << "C" << pt (c1x, c1y) << " " << pt (c2x, c2y) << " " << pt (it.x2, it.y2) << " ";
                lastX = it.x2; lastY = it.y2;
                break;
            }
            case juce::Path::Iterator::cubicTo:
                svg << "C" << pt (it.x1, it.y1) << " " << pt (it.x2, it.y2) << " " << pt (it.x3, it.y3) << " ";
                lastX = it.x3; lastY = it.y3;
                break;
            case juce::Path::Iterator::closePath:
                svg << "Z ";
                break;
            default:
                break;
        }
    }
    // Drops the space after the last command; an empty path gives an empty string.
    return svg.trimEnd();
}
