/*
 * Draws line-art icons with JUCE paths on an 18-unit grid. drawIcon fits the grid to the smaller
 * side of the area and centres it. Each case builds paths from grid offsets through the polyline,
 * arc and circle helpers, then strokes them with curved joints and rounded caps. Strokes are 1.6
 * units wide, or 1.9 for the power icon. Only the settings teeth and the help dot are filled.
 */
#include "kit/Icon.h"

namespace pyrel
{
namespace
{
// Offsets are in grid units from the area's centre.
struct Grid
{
    float u, cx, cy;
    // With u = 2 and centre (20, 20), at (-7, 5) gives (6, 30).
    juce::Point<float> at (float x, float y) const { return { cx + x * u, cy + y * u }; }
};

juce::Path polyline (const Grid& grid, std::initializer_list<juce::Point<float>> points, bool closed = false)
{
    juce::Path p;
    bool first = true;
    // The first point opens a subpath and each later point extends it; an empty list yields an
    // empty path.
    for (auto pt : points)
    {
        const auto q = grid.at (pt.x, pt.y);
        if (first)
            p.startNewSubPath (q);
        else
            p.lineTo (q);
        first = false;
    }
    if (closed)
        p.closeSubPath();
    return p;
}

juce::Path arc (const Grid& grid, float x, float y, float radius, float from, float to)
{
    juce::Path p;
    const auto c = grid.at (x, y);
    const auto r = radius * grid.u;
    // Angles are in radians, clockwise from twelve o'clock as JUCE measures them. The radius
    // scales with the grid, like the offsets.
    p.addCentredArc (c.x, c.y, r, r, 0.0f, from, to, true);
    return p;
}

juce::Path circle (const Grid& grid, float diameter)
{
    juce::Path p;
    const auto d = diameter * grid.u;
    // The diameter is in grid units, and the circle is always centred on the area.
    p.addEllipse (grid.cx - d / 2, grid.cy - d / 2, d, d);
    return p;
}

void stroke (juce::Graphics& g, const juce::Path& p, float width)
{
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawSettings (juce::Graphics& g, const Grid& grid, float width)
{
    juce::Path tooth;
    tooth.addRoundedRectangle (grid.cx - 1.6f * grid.u, grid.cy - 8.2f * grid.u, 3.2f * grid.u, 3.4f * grid.u,
                               0.8f * grid.u);
    // Eight rounded teeth, each turned a further quarter-π about the centre, ring the 11-unit
    // body.
    for (int k = 0; k < 8; ++k)
        g.fillPath (tooth, juce::AffineTransform::rotation ((float) k * juce::MathConstants<float>::pi / 4.0f,
                                                            grid.cx, grid.cy));
    stroke (g, circle (grid, 11.0f), width);
    stroke (g, circle (grid, 4.4f), width);
}

void drawHelp (juce::Graphics& g, const Grid& grid, float width)
{
    stroke (g, circle (grid, 16.0f), width);
    // The hook's arc continues as a straight line down to (0, 2), above the filled dot at (0, 5).
    auto hook = arc (grid, 0.0f, -2.0f, 2.8f, -juce::MathConstants<float>::halfPi,
                     0.75f * juce::MathConstants<float>::pi);
    hook.lineTo (grid.at (0.0f, 2.0f));
    stroke (g, hook, width);
    const auto dot = grid.at (0.0f, 5.0f);
    const auto d = 2.2f * grid.u;
    g.fillEllipse (dot.x - d / 2, dot.y - d / 2, d, d);
}
} // namespace

void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour)
{
    // u is one grid unit, taken from the smaller side so icons stay square. For example, a 36 by
    // 24 area gives u = 24 / 18 ≈ 1.33 and strokes about 2.13 px wide.
    const Grid grid { juce::jmin (area.getWidth(), area.getHeight()) / 18.0f, area.getCentreX(), area.getCentreY() };
    const auto width = 1.6f * grid.u;
    g.setColour (colour);
    switch (icon)
    {
        case Icon::menu:
            for (float y : { -5.0f, 0.0f, 5.0f })
                stroke (g, polyline (grid, { { -7, y }, { 7, y } }), width);
            break;
        case Icon::save:
            stroke (g, polyline (grid, { { -7, -7 }, { 4, -7 }, { 7, -4 }, { 7, 7 }, { -7, 7 } }, true), width);
            stroke (g, polyline (grid, { { -4, -7 }, { -4, -3 }, { 3, -3 }, { 3, -7 } }), width);
            stroke (g, polyline (grid, { { -4, 7 }, { -4, 2 }, { 4, 2 }, { 4, 7 } }), width);
            break;
        case Icon::previous:
            stroke (g, polyline (grid, { { 2.5f, -6 }, { -3, 0 }, { 2.5f, 6 } }), width);
            break;
        case Icon::next:
            stroke (g, polyline (grid, { { -2.5f, -6 }, { 3, 0 }, { -2.5f, 6 } }), width);
            break;
        case Icon::undo:
            stroke (g, arc (grid, 0.0f, 0.5f, 6.5f, -1.9477875f, 2.6703539f), width);
            stroke (g, polyline (grid, { { -6, -7.6f }, { -6, -3.6f }, { -2, -3 } }), width);
            break;
        case Icon::redo:
            stroke (g, arc (grid, 0.0f, 0.5f, 6.5f, 1.9477875f, -2.6703539f), width);
            stroke (g, polyline (grid, { { 6, -7.6f }, { 6, -3.6f }, { 2, -3 } }), width);
            break;
        case Icon::settings:
            drawSettings (g, grid, width);
            break;
        case Icon::help:
            drawHelp (g, grid, width);
            break;
        case Icon::power:
        {
            auto p = arc (grid, 0.0f, 0.8f, 6.5f, 0.6911504f, 5.5920353f);
            // Adding the stem to the arc's path strokes both in one pass at the heavier width.
            p.addPath (polyline (grid, { { 0, -7.5f }, { 0, -0.5f } }));
            stroke (g, p, 1.9f * grid.u);
            break;
        }
        // none, and any other value, draws nothing.
        case Icon::none:
        default:
            break;
    }
}
} // namespace pyrel
