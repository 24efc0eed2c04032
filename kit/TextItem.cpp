#include "kit/TextItem.h"

namespace pyrelkit
{
void TextItem::draw (juce::Graphics& g) const
{
    g.setFont (font);
    if (emboss)
    {
        // The outline sits 1 px out on every side and a little further below, like a pressed-in label.
        static constexpr float offsets[5][2] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { -1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.6f } };
        g.setColour (embossColour);
        for (const auto& o : offsets)
            g.drawText (text, area.translated (o[0], o[1]), justification, false);
    }
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}
} // namespace pyrelkit
