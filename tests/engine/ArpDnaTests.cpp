#include "engine/ArpDna.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{
using engine::arp::Dna;
using engine::arp::maskFor;

TEST (ArpDna, MaskHoldsTheRoundedShareOfSixteenPasses)
{
    for (std::uint64_t s = 0; s < 300; ++s)
    {
        const std::uint64_t seed = s * 0x9E3779B97F4A7C15ull + 11;
        EXPECT_EQ (maskFor (3, seed), 0);
        EXPECT_EQ (maskFor (97, seed), 0xFFFF);
        EXPECT_EQ (std::popcount (maskFor (50, seed)), 8);
        EXPECT_EQ (std::popcount (maskFor (25, seed)), 4);
        EXPECT_EQ (std::popcount (maskFor (10, seed)), 2);
        EXPECT_EQ (std::popcount (maskFor (96, seed)), 15);
    }
    EXPECT_EQ (maskFor (50, 7), maskFor (50, 7));
}

TEST (ArpDna, GenerateAndShiftKeepTheirLimits)
{
    Dna dna;
    dna.generate (1, 5, 42);
    EXPECT_EQ (dna.density, 10);
    for (const auto& g : dna.genes)
    {
        EXPECT_GE (g.density, 15);
        EXPECT_LE (g.density, 100);
        EXPECT_GE (g.first, -1.0f);
        EXPECT_LE (g.first, 1.0f);
        EXPECT_EQ (std::popcount (g.mask), g.density > 96 ? 16 : (16 * g.density + 50) / 100);
    }

    Dna busy;
    busy.generate (3, 60, 42);
    EXPECT_GE (busy.genes[0].density, 85) << "three or more notes: the first plays on most passes";
    Dna again;
    again.generate (3, 60, 42);
    EXPECT_EQ (again.genes[7].mask, busy.genes[7].mask);
    EXPECT_EQ (again.genes[7].density, busy.genes[7].density);

    dna.density = 15;
    dna.shiftDensity (-10, 42);
    EXPECT_EQ (dna.density, 10);
    bool reachedTen = false;
    for (const auto& g : dna.genes)
    {
        EXPECT_GE (g.density, 10);
        reachedTen = reachedTen || g.density == 10;
    }
    EXPECT_TRUE (reachedTen) << "a shift can take genes below the generate floor of 15";

    Dna full;
    full.generate (1, 95, 1);
    const float first = full.genes[4].first;
    full.shiftDensity (10, 1);
    EXPECT_EQ (full.density, 100);
    EXPECT_EQ (full.genes[4].first, first) << "variations stay";
}
} // namespace
