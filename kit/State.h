#pragma once

namespace pyrelkit
{
// Interaction state of a kit widget, computed afresh at every paint.
struct State
{
    bool hover = false;
    bool down = false;
    bool disabled = false;
    bool focused = false;
    bool learning = false;
};
} // namespace pyrelkit
