#pragma once

// Counts heap allocations made on the current thread while a counter is armed.
// The test binary replaces the global operator new and delete once (in
// AllocCounter.cpp); other test files only use this scope.

#include <cstddef>

namespace kavrotest
{
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    // Allocations on this thread since the scope began.
    std::size_t count() const noexcept;

private:
    std::size_t start = 0;
    bool outer = false;
};
} // namespace kavrotest
