#pragma once

namespace pyrelkit
{
// Surface style of kit widgets; the product uses the pearl finish only.
enum class Finish
{
    pearl
};
} // namespace pyrelkit
