/*
 * Replaces the global new and delete operators so that a scope can record the largest single
 * allocation request made while it is alive. The constructor resets the shared peak and turns
 * recording on, the destructor turns it off, and Largest reads the peak. Every form of new goes
 * through Allocate, which takes memory from malloc, and every form of delete hands it to free. All
 * scopes share one peak and one switch.
 */
#include "AllocationPeak.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

std::atomic<bool> g_recording{false};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size)
{
    if (g_recording.load(std::memory_order_relaxed))
    {
        std::size_t largest = g_largest.load();
        // On failure, compare_exchange_weak reloads largest, so the loop retries until the stored
        // peak is at least size. For example, with a peak of 64 and concurrent requests of 100 and
        // 80, the peak ends at 100.
        while (size > largest && !g_largest.compare_exchange_weak(largest, size))
        {}
    }
    // A zero-byte request asks malloc for 1 byte, so a null result from malloc(0) is never turned
    // into bad_alloc.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

AllocationPeakScope::AllocationPeakScope()
{
    g_largest = 0;
    g_recording = true;
}

AllocationPeakScope::~AllocationPeakScope()
{
    g_recording = false;
}

std::size_t AllocationPeakScope::Largest() const
{
    return g_largest.load();
}

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
    {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = Allocate(size))
    {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
