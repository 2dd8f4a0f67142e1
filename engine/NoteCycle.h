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
    std::uint8_t flags = 0;                  // kOwnVelocity, kOwnChord
    std::uint8_t velocity = 100;             // 0..127, used with kOwnVelocity
    std::array<std::int8_t, 3> chord {};     // used with kOwnChord; 0 = empty
    std::int8_t micro = 0;                   // micro timing, as the step's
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
