#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while an instance is alive.
struct ScopedAllocationCount
{
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    std::size_t count() const;

private:
    std::size_t start;
};
