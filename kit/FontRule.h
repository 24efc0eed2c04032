#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pyrel
{
// The font rule shared by the editor's and the kit's font sources: the face at a height,
// or the default sans-serif of that weight when the face is missing, plus extra kerning.
class FontRule
{
public:
    static juce::Font make (const juce::Typeface::Ptr& face, bool bold, float height, float kerning);
    // A typeface from an embedded resource; null when the resource is missing or unreadable.
    static juce::Typeface::Ptr loadFace (const char* fileName);
};
} // namespace pyrel
