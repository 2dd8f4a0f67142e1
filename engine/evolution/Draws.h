#pragma once

// Seeded draws of evolution. Every choice evolution makes is a fixed hash of
// seeds (the SplitMix64 output function on wrapping 64-bit values), so a pattern
// evolves the same way whenever it is replayed or rendered offline.

#include <cmath>
#include <cstdint>

namespace engine
{
namespace evolution
{
namespace draw
{
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The constant every seed derivation closes with before its last hash.
constexpr std::uint64_t kClose = 0xE220A8397B1DCDAFull;

constexpr std::uint64_t stir (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z;
}

constexpr std::uint64_t finish (std::uint64_t z) noexcept { return z ^ (z >> 31); }
constexpr std::uint64_t mix (std::uint64_t z) noexcept { return finish (stir (z)); }
constexpr std::uint64_t hash1 (std::uint64_t x) noexcept { return mix (x + kGolden); }
constexpr std::uint64_t hash2 (std::uint64_t x) noexcept { return mix (hash1 (x) + kGolden); }

// A float in [0, 1) from the low 24 bits.
constexpr float unit (std::uint64_t z) noexcept { return (float) (z & 0xFFFFFFull) / 16777216.0f; }

constexpr std::uint64_t combine (std::uint64_t x, std::uint64_t y) noexcept
{
    return finish (stir (x + kGolden) ^ stir (y + kGolden));
}
} // namespace draw

namespace detail
{
// Clamp that also takes a NaN to the low end, so bad settings never reach a
// float-to-integer conversion.
inline float clampf (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}
} // namespace detail
} // namespace evolution
} // namespace engine
