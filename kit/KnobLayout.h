#pragma once

#include "kit/KitFonts.h"
#include "kit/KnobSize.h"
#include "kit/KnobTexts.h"
#include "kit/State.h"
#include "kit/TextItem.h"
#include "kit/Finish.h"

namespace pyrelkit
{
// Labels of a large or medium knob: name above, value number (and unit) on the face, caption
// below and the two legends at the ends of the arc.
Layout knobLayout (const KitFonts&, Finish, KnobSize, juce::Point<float> centre, float diameter, const KnobTexts&,
                   const State&, juce::Colour colour, juce::Colour inside);
} // namespace pyrelkit
