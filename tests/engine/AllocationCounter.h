#pragma once

// Counts the global operator new calls of the engine test binary, so a test can
// prove that a real-time path does not allocate:
//     const auto before = kavrotest::allocations();  ...  EXPECT_EQ (kavrotest::allocations(), before);
// Only this file's .cpp may replace operator new in this binary.

#include <cstdint>

namespace kavrotest
{
std::uint64_t allocations() noexcept;
}
