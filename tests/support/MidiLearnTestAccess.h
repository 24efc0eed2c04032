#pragma once

#include "presets/MidiLearnManager.h"

// What the MIDI learn timer does, run on demand: the tests have no message loop turning it.
struct MidiLearnTestAccess
{
    static void tick (MidiLearnManager& midi) { midi.timerCallback(); }
    static void applyPending (MidiLearnManager& midi) { midi.applyPendingValues(); }
};
