/*
 * Replaces the global operator new and delete family so that every heap allocation and release
 * passes through one counter. A counter is added only while an AllocationWatch is alive on the
 * calling thread. Each watch raises a thread-local depth when built and lowers it when destroyed.
 * It records the shared total at construction, and calls() returns the growth since then, which
 * also includes counts made under watches on other threads. Under ThreadSanitizer the replacements
 * are not compiled: counts() reports false and calls() stays 0.
 */
#include "support/AllocationWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation and release of a program linking this file passes through here.
namespace
{
// This is a depth, not a flag, so nested watches work: an inner watch's destruction leaves the
// outer one still counting.
thread_local int watching = 0;
// Relaxed order is enough because only the total is read, never other memory ordered by it.
std::atomic<long> watchedCalls { 0 };

void note() noexcept
{
    if (watching > 0)
        watchedCalls.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    note();
    // Asking for at least one byte lets a zero-size new return a distinct non-null pointer; null
    // then means only failure, which becomes bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    note();
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so on a 64-bit target
    // an alignment of 4 is raised to 8.
    const auto a = std::max<std::size_t> ((std::size_t) align, sizeof (void*));
    void* p = nullptr;
    if (posix_memalign (&p, a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void release (void* p) noexcept
{
    // Deleting null is not counted, so delete on a null pointer never shows up in calls().
    if (p == nullptr)
        return;
    note();
    std::free (p);
}
} // namespace

#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define AUROLEN_SANITIZER_OWNS_ALLOCATOR 1
 #endif
#endif

AllocationWatch::AllocationWatch() : before (watchedCalls.load()) { ++watching; }
AllocationWatch::~AllocationWatch() { --watching; }
long AllocationWatch::calls() const { return watchedCalls.load() - before; }

bool AllocationWatch::counts()
{
   #if AUROLEN_SANITIZER_OWNS_ALLOCATOR
    return false;
   #else
    return true;
   #endif
}

// ThreadSanitizer brings its own allocator; its build counts nothing (the plain build does).
#if ! AUROLEN_SANITIZER_OWNS_ALLOCATOR
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse the throwing path and turn bad_alloc into null.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
// free is the right release for aligned blocks, since posix_memalign memory is freed with free.
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
#endif
