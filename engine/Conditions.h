#pragma once

// Trig conditions and the chance hold: pure, deterministic decisions. Every
// random choice is a fixed hash of the two pattern seeds, the track, the step
// (or a ratchet tail's salt) and the iteration, so a pattern replays the same
// way whenever it plays or is rendered offline.

#include "engine/Step.h"

#include <cstdint>

namespace engine
{
namespace condition
{
enum Kind : std::uint8_t
{
    none = 0,
    chance = 1,
    play = 2,
    skip = 3,
    first = 4,
    notFirst = 5,
    once = 6,
    fill = 7,
    notFill = 8,
    prev = 9,
    notPrev = 10,
    kick = 11,
    noKick = 12,
    hold = 13,
    notHold = 14,
    energyAbove = 15,
    energyBelow = 16
};
constexpr std::uint8_t kKinds = 17;

// What one evaluation sees, filled by the caller.
struct Context
{
    std::uint64_t seedA = 0;      // the sequencer's hold seed
    std::uint64_t seedB = 0;      // the pattern id
    std::uint32_t track = 0;
    std::uint32_t salt = 0;       // the step index, or step index + 4096 for a ratchet tail
    std::uint64_t iteration = 0;  // the track's loop count
    std::uint64_t holdPeriod = 0; // the chance hold's period index
    std::uint8_t fill = 0;        // the global fill switch
    std::uint8_t prev = 0;        // the track's last fired step sounded
    std::uint8_t kick = 0;        // track 0 sounds on this tick
    std::uint8_t hold = 0;        // the chance hold of this period
    std::uint8_t once = 0;        // this step already played its ONCE
    float energy = 0.0f;          // the track's energy, -1..1
    float energyAmount = 0.0f;    // how far the energy leans chances (0 = not at all)
};

// The chance hold: one decision per period of 1, 2, 4 or 8 pattern iterations,
// the same for every step of the period.
struct ChanceHold
{
    std::uint8_t percent = 50;       // 1..99
    std::uint8_t length = 2;         // index 0..3; above 3 counts as 4 iterations
    std::uint64_t seed = 210661376;  // the sequencer's hold seed
};

// Pattern iterations per hold period of a length index: 1, 2, 4, 8 (4 above 3).
std::uint64_t holdIterations (std::uint8_t lengthIndex) noexcept;

// Whether a condition passes; kind 0 and kinds above 16 always pass.
bool evaluate (const Condition& condition, const Context& context) noexcept;

// The chance hold of one period.
bool holdState (const ChanceHold& hold, std::uint64_t seedB, std::uint64_t period) noexcept;

// "CHANCE", "PLAY", ... "ENERGY <"; "NONE" for kind 0 and kinds above 16.
const char* label (std::uint8_t kind) noexcept;
} // namespace condition
} // namespace engine
