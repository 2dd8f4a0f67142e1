#pragma once

// Random trig conditions for the editors: a 32-bit xorshift randomiser with a
// tame table (plays and skips only) and a wide one, and the condition's text.

#include "engine/Step.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine::condition
{
// One weighted entry of a pick table.
struct Weighted
{
    std::uint8_t value;
    std::uint8_t weight;
};

// A tame pick: the whole condition comes from the entry.
struct TameEntry
{
    std::uint8_t kind, n, k, weight;
};

extern const std::array<TameEntry, 10> g_tame;          // weights sum to 33
extern const std::array<Weighted, 14> g_withKick;       // sum 112
extern const std::array<Weighted, 12> g_withoutKick;    // sum 102, no KICK / NO KICK
extern const std::array<Weighted, 9> g_chance;          // percentages, sum 23
extern const std::array<Weighted, 7> g_denominators;    // cycle lengths, sum 21

// x ^= x << 13; x ^= x >> 17; x ^= x << 5.
constexpr std::uint32_t xorshift32 (std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

struct Randomiser
{
    static constexpr std::uint32_t kSeed = 0x2545F491u;

    std::uint32_t state = kSeed;
    bool tame = true;

    std::uint32_t next() noexcept { return state = xorshift32 (state); }

    // r mod the weights' sum, walked through the entries in order; the first
    // value when the weights sum to nothing.
    template <std::size_t N>
    std::uint8_t weighted (const std::array<Weighted, N>& table) noexcept
    {
        unsigned sum = 0;
        for (const auto& e : table)
            sum += e.weight;
        if (sum == 0)
            return table[0].value;
        unsigned r = next() % sum;
        for (const auto& e : table)
        {
            if (r < e.weight)
                return e.value;
            r -= e.weight;
        }
        return table[N - 1].value;
    }

    // One random condition for a step of the track (KICK and NO KICK never on track 0).
    Condition draw (unsigned track) noexcept;
};

// The condition's text into buffer, at most size - 1 characters: "ALWAYS",
// "CHANCE 25%", "PLAY 1:4", "ENERGY > +30". Answers the length written.
std::size_t label (const Condition& condition, char* buffer, std::size_t size) noexcept;
} // namespace engine::condition
