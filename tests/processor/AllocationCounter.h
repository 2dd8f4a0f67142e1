#pragma once

// Counts the global operator new calls made by the calling thread in the
// processor test binary, so a test can prove that the block path allocates
// nothing (other threads of the processor, such as the pattern workers, do
// not disturb the count):
//     const auto before = kavrotest::allocations();  ...  EXPECT_EQ (kavrotest::allocations(), before);
// Only this file's .cpp may replace operator new in this binary.

#include <cstdint>

namespace kavrotest
{
std::uint64_t allocations() noexcept;
}
