#pragma once

// Scales for the note pads: the intervals of each scale type and the layout of
// the 24 pads over a set of pitch classes.

#include <array>
#include <cstdint>

namespace engine::scale
{
// 0 chromatic, 1 major, 2 minor, 3 dorian, 4 phrygian, 5 lydian, 6 mixolydian,
// 7 locrian, 8 harmonic minor, 9 melodic minor, 10 major pentatonic,
// 11 minor pentatonic, 12 whole tone, 13 diminished.
enum class Type : std::uint8_t
{
    chromatic = 0,
    major,
    minor,
    dorian,
    phrygian,
    lydian,
    mixolydian,
    locrian,
    harmonicMinor,
    melodicMinor,
    majorPentatonic,
    minorPentatonic,
    wholeTone,
    diminished
};
inline constexpr int kTypes = 14;

// Up to twelve pitch classes 0..11 in playing order upwards from the first,
// which is the root's; an entry smaller than the first lies in the octave above.
struct PitchClasses
{
    std::array<std::uint8_t, 12> classes {};
    std::uint8_t count = 0;
};

// The intervals of a type (first entry 0); a type outside 0..13 is chromatic.
PitchClasses intervalsOf (Type type) noexcept;

// The display name of a type ("MAJOR", "HARM MINOR", ...); chromatic outside 0..13.
const char* nameOf (Type type) noexcept;

// The 24 pad notes: consecutive notes of the classes from the lowest one at or
// above `start`, moved down by whole octaves until the top pad fits under 128.
// All -1 for an empty set. Allocates nothing.
std::array<std::int16_t, 24> layoutFor (const PitchClasses& classes, int start) noexcept;

// The register start moved by scale degrees (negative: down), one degree at a
// time from the first degree at or above `start`; the move stops early where
// the next note would leave 0..127 or, moving up, where the note 23 degrees
// above it would pass 127. `start` itself when the set is empty.
int shiftStart (const PitchClasses& classes, int start, int degrees) noexcept;
} // namespace engine::scale
