#pragma once

// Counts the heap allocations and releases made on the calling thread while an instance is
// alive. A test program that uses it gets a replaced global allocator; the audio path must make
// no calls at all.
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    long calls() const;

private:
    long before;
};
