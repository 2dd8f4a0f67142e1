#pragma once

// The arpeggiator's DNA: for each note of the arp pool a 16-pass rhythm mask
// and two variations, drawn reproducibly from a seed and a density.

#include <array>
#include <cstdint>

namespace engine::arp
{
constexpr unsigned kGenes = 24;

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The SplitMix64 output function, and mix (x + golden).
constexpr std::uint64_t mix (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
constexpr std::uint64_t hash (std::uint64_t x) noexcept { return mix (x + kGolden); }

// The 16-pass mask of a note that sounds on density percent of the passes:
// 0 below 4, every pass above 96, else round(16 d / 100) bits spread evenly
// with a seeded offset and jitter.
std::uint16_t maskFor (unsigned density, std::uint64_t seed) noexcept;

struct Gene
{
    std::uint8_t density = 100; // percent of the passes
    std::uint16_t mask = 0xFFFF;
    float first = 0.0f;  // -1..1, leans the note's accent
    float second = 0.0f; // -1..1, leans the note's timing
};

struct Dna
{
    std::array<Gene, kGenes> genes {};
    std::uint8_t density = 100; // 10..100

    // Rebuilds every gene; style is the pool's note count (3 or more: the
    // first note plays on 85 to 100 % of the passes).
    void generate (unsigned style, unsigned density, std::uint64_t seed) noexcept;
    // Moves the density and every gene by delta, each plus a seeded -5..5.
    void shiftDensity (int delta, std::uint64_t seed) noexcept;
};
} // namespace engine::arp
