#include "engine/ConditionRandom.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>

namespace
{
using engine::condition::Condition;
using engine::condition::Randomiser;

template <typename Table>
unsigned weightSum (const Table& table)
{
    unsigned sum = 0;
    for (const auto& e : table)
        sum += e.weight;
    return sum;
}

TEST (ConditionRandom, TablesCarryTheirWeightsAndTheSeed)
{
    EXPECT_EQ (weightSum (engine::condition::g_tame), 33u);
    EXPECT_EQ (weightSum (engine::condition::g_withKick), 112u);
    EXPECT_EQ (weightSum (engine::condition::g_withoutKick), 102u);
    EXPECT_EQ (weightSum (engine::condition::g_chance), 23u);
    EXPECT_EQ (weightSum (engine::condition::g_denominators), 21u);
    for (const auto& e : engine::condition::g_withoutKick)
        EXPECT_TRUE (e.value != 11 && e.value != 12);

    Randomiser r;
    EXPECT_EQ (r.state, 0x2545F491u);
    // One xorshift step, worked out by hand from the seed.
    std::uint32_t x = 0x2545F491u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ (r.next(), x);
}

TEST (ConditionRandom, TameDrawsOnlyPlayOrSkipAndWideNeverKicksTheFirstTrack)
{
    Randomiser tame;
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const Condition c = tame.draw (3);
        ASSERT_TRUE (c.kind == 2 || c.kind == 3);
        EXPECT_EQ (c.a, 50);
        seen.insert (std::to_string (c.kind) + ":" + std::to_string (c.k) + "/" + std::to_string (c.n));
    }
    EXPECT_EQ (seen.size(), 10u) << "every tame entry is reachable";

    Randomiser wide;
    wide.tame = false;
    std::set<int> kinds;
    for (int i = 0; i < 4000; ++i)
    {
        const Condition c = wide.draw (0);
        kinds.insert (c.kind);
        EXPECT_NE (c.kind, 11);
        EXPECT_NE (c.kind, 12);
        EXPECT_LT (c.kind, 15);
        if (c.kind == 2 || c.kind == 3)
        {
            EXPECT_GE (c.n, 2);
            EXPECT_LE (c.n, 8);
            EXPECT_GE (c.k, 1);
            EXPECT_LE (c.k, c.n);
        }
    }
    EXPECT_EQ (kinds.size(), 12u);
    bool kickSeen = false;
    for (int i = 0; i < 4000 && ! kickSeen; ++i)
        kickSeen = wide.draw (1).kind == 11;
    EXPECT_TRUE (kickSeen);
}

TEST (ConditionRandom, LabelsFollowTheKind)
{
    struct Case
    {
        Condition c;
        std::size_t size;
        const char* text;
    };
    const Case cases[] = {
        { { 0, 50, 4, 4 }, 16, "ALWAYS" },     { { 1, 25, 4, 4 }, 16, "CHANCE 25%" },
        { { 2, 50, 4, 1 }, 16, "PLAY 1:4" },    { { 3, 50, 40, 3 }, 16, "SKIP 3:16" },
        { { 15, 30, 4, 4 }, 16, "ENERGY > +30" }, { { 16, 7, 4, 4 }, 16, "ENERGY < -7" },
        { { 20, 50, 4, 4 }, 16, "ALWAYS" },    { { 5, 50, 4, 4 }, 16, "NOT FIRST" },
        { { 1, 25, 4, 4 }, 5, "CHAN" },
    };
    for (const auto& c : cases)
    {
        char buffer[32];
        engine::condition::label (c.c, buffer, c.size);
        EXPECT_STREQ (buffer, c.text);
    }
}
} // namespace
