#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::uint64_t t_count = 0;

void* allocate (std::size_t size)
{
    ++t_count;
    if (void* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace kavrotest
{
std::uint64_t allocations() noexcept
{
    return t_count;
}
} // namespace kavrotest

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++t_count;
    return std::malloc (size != 0 ? size : 1);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ++t_count;
    return std::malloc (size != 0 ? size : 1);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
