#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::uint64_t> g_count { 0 };

void* allocate (std::size_t size)
{
    g_count.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace kavrotest
{
std::uint64_t allocations() noexcept
{
    return g_count.load (std::memory_order_relaxed);
}
} // namespace kavrotest

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    g_count.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size != 0 ? size : 1);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    g_count.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size != 0 ? size : 1);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
