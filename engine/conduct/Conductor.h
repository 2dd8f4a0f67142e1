#pragma once

// Turns a running count of phrases into a musical form. Each cycle draws how
// many sections it has (more at a greater conduct depth) and which fixed form it
// follows (A, A A', A B A, ...); every cycle ends with one home phrase (H). All
// draws are hashes of the seed, the cycle count and the phrase, so a seed
// replays the same form. Runs on the audio thread: no allocation, no locks.

#include "engine/conduct/Plan.h"

#include <array>
#include <cstdint>

namespace engine::conductpattern
{
// The forms: a section count (1..7) and up to seven sections, each a letter
// (1 A, 2 B, 3 C) plus 8 for its primed variant. Forms with the same count are
// consecutive.
constexpr std::uint8_t kPrimed = 8;
inline constexpr std::uint8_t g_forms[18][8] = {
    { 1, 1 },                                  // A
    { 2, 1, 1 + kPrimed },                     // A A'
    { 2, 1, 2 },                               // A B
    { 3, 1, 1, 2 },                            // A A B
    { 3, 1, 1 + kPrimed, 2 },                  // A A' B
    { 3, 1, 2, 1 },                            // A B A
    { 4, 1, 1, 2, 1 },                         // A A B A
    { 4, 1, 1 + kPrimed, 1, 2 },               // A A' A B
    { 4, 1, 2, 1, 2 + kPrimed },               // A B A B'
    { 4, 1, 1 + kPrimed, 2, 1 },               // A A' B A
    { 5, 1, 1 + kPrimed, 2, 1, 2 + kPrimed },  // A A' B A B'
    { 5, 1, 1, 2, 1, 3 },                      // A A B A C
    { 5, 1, 2, 1, 2, 3 },                      // A B A B C
    { 6, 1, 1 + kPrimed, 2, 1, 3, 1 + kPrimed }, // A A' B A C A'
    { 6, 1, 1, 2, 1, 3, 3 + kPrimed },         // A A B A C C'
    { 6, 1, 2, 1 + kPrimed, 2, 3, 1 },         // A B A' B C A
    { 7, 1, 1 + kPrimed, 2, 1, 3, 1 + kPrimed, 2 }, // A A' B A C A' B
    { 7, 1, 1, 2, 1, 3, 3 + kPrimed, 1 },      // A A B A C C' A
};
constexpr unsigned kForms = 18;

class Conductor
{
public:
    Conductor() noexcept { reset (1); }

    void reset (std::uint32_t seed) noexcept;

    // The plan for this pass. `mask` has a bit per taking-part track and `depth`
    // is the strongest conduct depth among them.
    Plan& at (std::uint64_t phrase, std::uint32_t passInPhrase, std::uint32_t phraseLength, float depth,
              std::uint16_t mask) noexcept;

    // Draws a new cycle; only the depth matters.
    void startCycle (std::uint64_t phrase, float depth, std::uint16_t mask) noexcept;

    // Sets the plan's phrase and recomputes its section fields and changers for
    // that phrase from the current cycle.
    void fill (std::uint64_t phrase) noexcept;

    std::uint64_t draw (std::uint64_t n, std::uint64_t salt) const noexcept;
    static float unit (std::uint64_t x) noexcept;

    std::uint32_t seed = 1;
    Plan plan {};
    bool started = false;
    std::uint64_t lastPhrase = ~std::uint64_t {};
    std::uint32_t cycleCount = 0;
    std::uint8_t formIndex = 0;
    std::uint16_t lastMask = 0;

private:
    void setSection() noexcept;
    void setChangers (std::uint64_t phrase) noexcept;
};
} // namespace engine::conductpattern
