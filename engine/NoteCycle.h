#pragma once

// A step's note cycle: up to eight variants of the step (passes), each with its
// own note fields and locks, and the order in which the step plays them on
// successive sounds or pattern passes.

#include <array>
#include <cstdint>

namespace engine
{
struct Step;

namespace notecycle
{
constexpr unsigned kPasses = 8;
constexpr unsigned kLocks = 328;            // one lock per wide machine parameter
constexpr std::int8_t kEmptyPass = -128;    // note byte of a pass that holds nothing
constexpr std::int8_t kStepNote = -127;     // note byte of a pass that keeps the step's own note
constexpr std::uint8_t kOwnVelocity = 0x01; // flags: the pass brings its own velocity
constexpr std::uint8_t kOwnChord = 0x20;    // flags: the pass brings its own chord

// Override bits of a pass: which of its fields replace the step's.
namespace Field
{
    constexpr std::uint16_t velocity = 1;
    constexpr std::uint16_t micro = 2;
    constexpr std::uint16_t length = 4;
    constexpr std::uint16_t accent = 8;
    constexpr std::uint16_t slide = 16;
    constexpr std::uint16_t chord = 32;
    constexpr std::uint16_t ratchet = 64;
    constexpr std::uint16_t ratchetSpan = 128;
    constexpr std::uint16_t ratchetSpace = 256;
    constexpr std::uint16_t ratchetFall = 512;
    constexpr std::uint16_t ratchetCurve = 1024;
    constexpr std::uint16_t ratchetTail = 2048; // tail condition and its first hit
} // namespace Field

namespace detail
{
    constexpr std::array<std::int16_t, kLocks> unlocked() noexcept
    {
        std::array<std::int16_t, kLocks> locks {};
        for (auto& lock : locks)
            lock = -1;
        return locks;
    }
} // namespace detail

struct Pass
{
    std::int8_t note = kEmptyPass;           // semitones from the track's base note, or the two markers above
    std::uint16_t flags = 0;                 // Field bits: the fields below that override the step's
    std::uint8_t velocity = 100;             // 0..127, used with kOwnVelocity
    std::array<std::int8_t, 3> chord {};     // used with kOwnChord; 0 = empty
    std::int8_t micro = 0;                   // micro timing, as the step's
    // Overrides of the step's articulation and ratchet, each used with its Field bit.
    std::int8_t length = -1;                 // note-length index, -1 = the track's
    std::uint8_t accent = 0;
    std::uint8_t slide = 0;
    std::uint8_t ratchet = 1;
    std::uint8_t rspan = 1;
    std::int8_t rspace = 0;
    std::uint8_t rfall = 0;
    std::uint8_t rcurve = 0;
    std::array<std::uint8_t, 4> rtail { 0, 50, 4, 4 }; // kind, a, n, k of the ratchet tail condition
    std::uint8_t rfrom = 2;
    std::array<std::int16_t, kLocks> locks = detail::unlocked(); // -1 = none

    bool empty() const noexcept { return note == kEmptyPass; }
    bool operator== (const Pass&) const = default;
};

struct Cycle
{
    std::array<Pass, kPasses> passes {};
    // One entry per position of the cycle: 0 = rest, 1 = the step itself,
    // k >= 2 = pass k - 2 (an empty pass plays as the step).
    std::array<std::uint8_t, kPasses> order { 1, 1, 1, 1, 1, 1, 1, 1 };
    std::uint8_t count = 1; // used positions, 1..8
    std::uint8_t adv = 0;   // 1: advances each time the step sounds; 0: once per pattern pass
    std::uint8_t roll = 0;  // 1: "walk"

    bool operator== (const Cycle&) const = default;
};

// The step as its cycle plays it at pass number 1..8 (passes[pass - 1]): the
// pass's note (unless it keeps the step's), micro timing, its velocity and chord
// where its flags say so, and its locks that are 0 or more. Any other pass number,
// or an empty pass, gives the step unchanged.
Step played (const Step& step, int pass);

// Whether the step, or any non-empty pass of its cycle, carries a lock.
bool anyLocked (const Step& step);
} // namespace notecycle
} // namespace engine
