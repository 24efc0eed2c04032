#pragma once

// Counts the heap allocations and releases made on the calling thread while an instance is
// alive. A test program that uses it gets a replaced global allocator; the audio path must make
// no calls at all. Under ThreadSanitizer, which owns the allocator, it counts nothing.
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    long calls() const;
    // False where the sanitizer owns the allocator and nothing is counted.
    static bool counts();

private:
    long before;
};
