#pragma once

// The dual filter's circuit numbers, as the delay loop's filter stages name
// them. CLEAN and SAT-SVF are state-variable filters; the others are the
// feedback-loop circuit models.

#include <cstdint>

namespace qv::fx::dual
{
enum class Model : std::uint8_t
{
    CLEAN = 0,
    SAT_SVF = 1,
    LADDER = 2,
    TEAR = 3,
    SNARL = 4,
    SKEW = 5,
    FOLD = 6,
    BUZZ = 7,
    PLUCK = 8
};
} // namespace qv::fx::dual
