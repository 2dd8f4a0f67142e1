#pragma once

// The names of the 21 timbre effect types and the four that the MOTION
// stage offers.

#include <array>
#include <cstdint>

namespace qv::fx::timbre
{
using Type = std::uint32_t; // 0..20, "DIMENSION" to "IMAGE"

constexpr unsigned kTypes = 21;

// "DIMENSION" ... "IMAGE"; "" above 20.
const char* typeName (Type type) noexcept;

// The types MOTION's module choices 0 to 3 stand for: SPHERE, GHOST, KINTSUGI, METAMORPH.
inline constexpr std::array<Type, 4> g_motionTypes { 8, 10, 15, 13 };
} // namespace qv::fx::timbre
