#pragma once

namespace pyrelkit
{
// The three knob sizes of the editor: two large (150), three medium (56) and one small (22).
enum class KnobSize
{
    large,
    medium,
    small
};
} // namespace pyrelkit
