#pragma once

// Scales for the note pads: the intervals of each scale type and the layout of
// the 24 pads over a set of pitch classes.

#include <array>
#include <cstdint>

namespace engine::scale
{
// 0 chromatic, 1 major, 2 minor, 3 dorian, 4 phrygian, 5 lydian, 6 mixolydian,
// 7 locrian, 8 harmonic minor, 9 melodic minor, 10 major pentatonic,
// 11 minor pentatonic, 12 blues, 13 whole tone.
enum class Type : std::uint8_t
{
};
inline constexpr int kTypes = 14;

struct Intervals
{
    std::array<std::uint8_t, 12> semitones {};
    int count = 0;
};

// A type outside 0..13 counts as chromatic.
Intervals intervalsOf (Type type) noexcept;

// 24 pad notes from the base note upward, each on one of the count pitch
// classes; all -1 for an empty list. Notes past 127 are -1. Allocates nothing.
std::array<std::int16_t, 24> layoutFor (const int* pitchClasses, int count, int base) noexcept;
} // namespace engine::scale
