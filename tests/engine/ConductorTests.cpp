#include "engine/conduct/Conductor.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using namespace engine::conductpattern;

// The plan of every phrase from 0 to count - 1, on the first pass of each.
std::vector<Plan> phrases (Conductor& c, unsigned count, float depth, std::uint16_t mask = 0x00FF)
{
    std::vector<Plan> out;
    for (std::uint64_t p = 0; p < count; ++p)
        out.push_back (c.at (p, 0, 4, depth, mask));
    return out;
}

bool samePlan (const Plan& a, const Plan& b)
{
    return a.phrase == b.phrase && a.cycle == b.cycle && a.letter == b.letter && a.prime == b.prime
           && a.lastSection == b.lastSection && a.nextDiffers == b.nextDiffers && a.variant == b.variant
           && a.lead == b.lead && a.changers == b.changers && a.position == b.position
           && a.cycleLength == b.cycleLength && a.form == b.form && a.active == b.active;
}

TEST (Conductor, FormTableCountsAndSections)
{
    unsigned perCount[8] {};
    unsigned firstOf[8] {};
    for (unsigned i = kForms; i-- > 0;)
    {
        const unsigned sections = g_forms[i][0];
        ASSERT_GE (sections, 1u);
        ASSERT_LE (sections, 7u);
        ++perCount[sections];
        firstOf[sections] = i;
        EXPECT_EQ (g_forms[i][1], 1) << "every form opens with A: " << i;
        for (unsigned s = 0; s < 7; ++s)
        {
            const unsigned b = g_forms[i][1 + s];
            if (s < sections)
            {
                EXPECT_TRUE ((b & 7u) >= 1 && (b & 7u) <= 3 && (b & ~15u) == 0) << i << " " << s;
            }
            else
            {
                EXPECT_EQ (b, 0u) << i << " " << s;
            }
        }
        if (i > 0)
        {
            EXPECT_LE (g_forms[i - 1][0], sections) << "forms of one count are consecutive";
        }
    }
    const unsigned counts[8] = { 0, 1, 2, 3, 4, 3, 3, 2 };
    const unsigned firsts[8] = { 0, 0, 1, 3, 6, 10, 13, 16 };
    for (unsigned w = 1; w <= 7; ++w)
    {
        EXPECT_EQ (perCount[w], counts[w]) << w;
        EXPECT_EQ (firstOf[w], firsts[w]) << w;
    }
}

TEST (Conductor, ResetWithZeroIsResetWithOneAndTheSeedReplaysTheForm)
{
    Conductor a, b, c, other;
    a.reset (0);
    b.reset (1);
    c.reset (0);
    other.reset (77);
    EXPECT_EQ (a.seed, 1u);
    const auto pa = phrases (a, 40, 0.8f);
    const auto pb = phrases (b, 40, 0.8f);
    const auto pc = phrases (c, 40, 0.8f);
    const auto po = phrases (other, 40, 0.8f);
    bool differs = false;
    for (unsigned i = 0; i < pa.size(); ++i)
    {
        EXPECT_TRUE (samePlan (pa[i], pb[i])) << i;
        EXPECT_TRUE (samePlan (pa[i], pc[i])) << i;
        differs = differs || ! samePlan (pa[i], po[i]);
    }
    EXPECT_TRUE (differs) << "another seed draws other forms";
}

TEST (Conductor, ResetStateMatchesTheDefaults)
{
    Conductor c;
    c.at (5, 0, 4, 0.9f, 3);
    c.reset (9);
    EXPECT_EQ (c.seed, 9u);
    EXPECT_FALSE (c.started);
    EXPECT_EQ (c.lastPhrase, ~std::uint64_t {});
    EXPECT_EQ (c.cycleCount, 0u);
    EXPECT_EQ (c.plan.phraseLength, 4u);
    EXPECT_EQ (c.plan.letter, Letter::A);
    EXPECT_EQ (c.plan.lead, -1);
    EXPECT_EQ (c.plan.changers, 0xFFFF);
    EXPECT_EQ (c.plan.cycleLength, 1);
    EXPECT_FLOAT_EQ (c.plan.intensity, 1.0f);
    EXPECT_FALSE (c.plan.active);
}

TEST (Conductor, SectionCountsGrowWithDepth)
{
    struct Case
    {
        float depth;
        unsigned fewest;
        unsigned most;
    };
    for (const Case c : { Case { 0.05f, 1, 3 }, { 0.2f, 1, 3 }, { 0.5f, 2, 3 }, { 0.8f, 3, 5 }, { 0.95f, 4, 7 } })
    {
        std::set<unsigned> seen;
        for (std::uint32_t seed = 1; seed <= 40; ++seed)
        {
            Conductor k;
            k.reset (seed);
            for (std::uint64_t p = 0; p < 60; ++p)
            {
                const auto& plan = k.at (p, 0, 4, c.depth, 1);
                seen.insert (plan.cycleLength - 1u);
            }
        }
        EXPECT_EQ (*seen.begin(), c.fewest) << c.depth;
        EXPECT_EQ (*seen.rbegin(), c.most) << c.depth;
    }
}

TEST (Conductor, CycleWalksItsFormAndClosesWithOneHomePhrase)
{
    Conductor c;
    c.reset (1234);
    std::uint64_t p = 0;
    for (int cycles = 0; cycles < 12; ++cycles)
    {
        const Plan first = c.at (p, 0, 4, 0.95f, 0x0F);
        ASSERT_TRUE (first.active);
        ASSERT_EQ (first.position, 0);
        const auto* form = g_forms[c.formIndex];
        const unsigned sections = form[0];
        ASSERT_EQ (first.cycleLength, sections + 1);
        for (unsigned s = 0; s <= sections; ++s, ++p)
        {
            const Plan plan = c.at (p, 0, 4, 0.95f, 0x0F);
            EXPECT_EQ (plan.cycle, first.cycle);
            EXPECT_EQ (plan.position, s);
            if (s < sections)
            {
                EXPECT_EQ (static_cast<unsigned> (plan.letter), form[1 + s] & 7u);
                EXPECT_EQ (plan.prime, (form[1 + s] & 8u) != 0);
                EXPECT_EQ (plan.form[s], (form[1 + s] & 7u) * 2 + ((form[1 + s] & 8u) ? 1 : 0));
                EXPECT_EQ (plan.lastSection, s + 1 == sections);
                EXPECT_EQ (plan.nextDiffers, s + 1 < sections && form[2 + s] != form[1 + s]);
            }
            else
            {
                EXPECT_EQ (plan.letter, Letter::Home);
                EXPECT_FALSE (plan.prime);
                EXPECT_FALSE (plan.lastSection);
                EXPECT_FALSE (plan.nextDiffers);
            }
        }
        // The phrase after the home phrase starts the next cycle.
        EXPECT_EQ (c.at (p, 0, 4, 0.95f, 0x0F).cycle, first.cycle + 1);
    }
}

TEST (Conductor, NextDiffersMarksTheSectionBeforeAChange)
{
    // A A B: the first A leads into another A, the second into B.
    Conductor c;
    c.formIndex = 3;
    const struct
    {
        std::uint8_t position;
        Letter letter;
        bool nextDiffers;
        bool lastSection;
    } cases[] = { { 0, Letter::A, false, false }, { 1, Letter::A, true, false }, { 2, Letter::B, false, true },
                  { 3, Letter::Home, false, false } };
    for (const auto& k : cases)
    {
        c.plan.position = k.position;
        c.fill (40 + k.position);
        EXPECT_EQ (c.plan.phrase, 40u + k.position);
        EXPECT_EQ (c.plan.letter, k.letter) << int (k.position);
        EXPECT_EQ (c.plan.nextDiffers, k.nextDiffers) << int (k.position);
        EXPECT_EQ (c.plan.lastSection, k.lastSection) << int (k.position);
    }
}

TEST (Conductor, RepeatedPhraseKeepsThePositionAndAJumpStartsANewCycle)
{
    Conductor c;
    c.reset (5);
    // Find a cycle long enough to be mid-way.
    std::uint64_t p = 0;
    while (c.at (p, 0, 4, 0.95f, 1).cycleLength < 3)
        ++p;
    const Plan start = c.plan;
    const Plan second = c.at (p + 1, 0, 4, 0.95f, 1);
    ASSERT_EQ (second.position, 1);
    for (std::uint32_t pass = 1; pass < 4; ++pass)
    {
        const Plan again = c.at (p + 1, pass, 4, 0.95f, 1);
        EXPECT_EQ (again.position, 1);
        EXPECT_EQ (again.cycle, start.cycle);
        EXPECT_EQ (again.passInPhrase, pass);
    }
    const Plan jumped = c.at (p + 3, 0, 4, 0.95f, 1);
    EXPECT_EQ (jumped.position, 0);
    EXPECT_EQ (jumped.cycle, start.cycle + 1);

    // Going backwards is a jump too.
    const Plan back = c.at (p, 0, 4, 0.95f, 1);
    EXPECT_EQ (back.position, 0);
    EXPECT_EQ (back.cycle, start.cycle + 2);
}

TEST (Conductor, IdleStopsTheCycleAndTheNextActiveCallDrawsANewOne)
{
    struct Case
    {
        const char* what;
        float depth;
        std::uint16_t mask;
    };
    for (const Case k : { Case { "shallow", 0.02f, 0xFF }, { "no tracks", 0.9f, 0 } })
    {
        Conductor c;
        c.reset (3);
        const Plan active = c.at (10, 0, 4, 0.9f, 0xFF);
        const Plan idle = c.at (11, 2, 0, k.depth, k.mask);
        EXPECT_FALSE (idle.active) << k.what;
        EXPECT_EQ (idle.letter, Letter::Home) << k.what;
        EXPECT_FALSE (idle.lastSection) << k.what;
        EXPECT_EQ (idle.phrase, 11u) << k.what;
        EXPECT_EQ (idle.passInPhrase, 2u) << k.what;
        EXPECT_EQ (idle.phraseLength, 1u) << "a phrase length of 0 is read as 1";
        EXPECT_EQ (idle.cycle, active.cycle) << "other fields keep their values";
        const Plan back = c.at (12, 0, 4, 0.9f, 0xFF);
        EXPECT_TRUE (back.active);
        EXPECT_EQ (back.cycle, active.cycle + 1) << k.what;
        EXPECT_EQ (back.position, 0) << k.what;
    }
}

TEST (Conductor, LeadIsATakingPartTrackAndChangesOnlyWithTheMaskOrTheCycle)
{
    // One track: always the lead.
    for (unsigned t : { 0u, 5u, 15u })
    {
        Conductor c;
        c.reset (t + 11);
        for (std::uint64_t p = 0; p < 30; ++p)
            EXPECT_EQ (c.at (p, 0, 4, 0.7f, static_cast<std::uint16_t> (1u << t)).lead, static_cast<int> (t));
    }

    Conductor c;
    c.reset (99);
    const std::uint16_t mask = 0b1011'0110;
    std::set<int> leads;
    for (std::uint64_t p = 0; p < 200; ++p)
    {
        const std::uint32_t before = c.cycleCount;
        const int previous = c.plan.lead;
        const Plan& plan = c.at (p, 0, 4, 0.7f, mask);
        ASSERT_GE (plan.lead, 0);
        EXPECT_TRUE ((mask >> plan.lead) & 1) << p;
        if (p > 0 && c.cycleCount == before)
        {
            EXPECT_EQ (plan.lead, previous) << "same cycle and mask keep the lead " << p;
        }
        leads.insert (plan.lead);
    }
    EXPECT_GT (leads.size(), 1u) << "new cycles draw new leads";

    // A new mask draws again within the cycle.
    const Plan& moved = c.at (200, 0, 4, 0.7f, 0b1000'0000);
    EXPECT_EQ (moved.lead, 7);
}

TEST (Conductor, ChangersArePerPhraseAndIndependentOfHowOftenTheyAreAsked)
{
    Conductor a, b;
    a.reset (21);
    b.reset (21);
    unsigned ones = 0;
    for (std::uint64_t p = 0; p < 64; ++p)
    {
        const auto first = a.at (p, 0, 4, 0.6f, 3).changers;
        for (std::uint32_t pass = 1; pass < 4; ++pass)
            EXPECT_EQ (a.at (p, pass, 4, 0.6f, 3).changers, first);
        EXPECT_EQ (b.at (p, 3, 4, 0.6f, 3).changers, first);
        ones += static_cast<unsigned> (__builtin_popcount (first));
    }
    // About half of the tracks follow each change.
    EXPECT_GT (ones, 64u * 16u * 4u / 10u);
    EXPECT_LT (ones, 64u * 16u * 6u / 10u);
}
} // namespace
