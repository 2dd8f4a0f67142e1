#include "engine/evolution/Pattern.h"

#include "EvolutionSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
using engine::evolution::Controls;
using engine::evolution::Lineage;
using engine::evolution::Pattern;
using Operation = engine::evolution::Pattern::Operation;
using evotest::trig;
using evotest::written;

TEST (EvolutionBudget, BudgetRoundsTheExpectedCountUpOrDownAtRandom)
{
    std::array<int, 5> counts {};
    double sum = 0.0;
    constexpr int kSeeds = 4000;
    for (std::uint64_t seed = 0; seed < kSeeds; ++seed)
    {
        EXPECT_EQ (Pattern::budget (0.0f, seed), 0u);
        EXPECT_EQ (Pattern::budget (-1.0f, seed), 0u);
        EXPECT_EQ (Pattern::budget (1.0f, seed), 4u);
        EXPECT_EQ (Pattern::budget (7.0f, seed), 4u);
        const unsigned half = Pattern::budget (0.5f, seed);
        ASSERT_LE (half, 4u);
        ++counts[half];
        sum += half;
    }
    EXPECT_EQ (counts[0] + counts[3] + counts[4], 0);
    EXPECT_GT (counts[1], 0);
    EXPECT_GT (counts[2], 0);
    EXPECT_NEAR (sum / kSeeds, 4.0 * std::pow (0.5, 1.35), 0.05); // 1.569 on average
}

TEST (EvolutionBudget, EpochsFollowTheEverySetting)
{
    struct Case
    {
        engine::evolution::Every every;
        std::array<bool, 10> epoch; // iterations 0..9
    };
    const Case cases[] = {
        { 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } }, { 1, { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 } },
        { 2, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 } }, { 3, { 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 } },
        { 9, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 } }, { 255, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 } },
    };
    for (const Case& c : cases)
        for (unsigned i = 0; i < 10; ++i)
            EXPECT_EQ (Pattern::isEpoch (i, c.every), c.epoch[i]) << "every " << (int) c.every << " iteration " << i;
    EXPECT_TRUE (Pattern::isEpoch (1ull << 40, 3));
}

TEST (EvolutionBudget, OperationChoiceLeansWithTheDeficit)
{
    const Pattern p = written ({ { 0, 100 } });
    constexpr int kSeeds = 20000;
    struct Case
    {
        const char* what;
        int deficit;
        Controls controls;
        std::array<double, Pattern::kOperations> share; // by operation number; < 0: not checked
    };
    const Controls plain {};
    Controls nudging {};
    nudging.pitch = 1.0f;
    nudging.timing = 0.5f;
    const Case cases[] = {
        // birth, death, drift, pitch, timing, split, motif
        { "steady", 0, plain, { 1 / 8.0, 1 / 8.0, 6 / 8.0, 0, 0, 0, 0 } },
        { "two too many", -2, plain, { 0.15 / 9.15, 7 / 9.15, 2 / 9.15, 0, 0, 0, 0 } },
        { "one missing", 1, plain, { 2.2 / 8.15, 0.15 / 8.15, 2 / 8.15, 0, 0, 3.2 / 8.15, 0.6 / 8.15 } },
        { "five missing", 5, plain, { 4.6 / 21.55, 0.15 / 21.55, 2 / 21.55, 0, 0, 7.6 / 21.55, 7.2 / 21.55 } },
        { "steady with nudges", 0, nudging, { 1 / 19.25, 1 / 19.25, 6 / 19.25, 7.5 / 19.25, 3.75 / 19.25, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        std::array<int, Pattern::kOperations> counts {};
        for (std::uint64_t seed = 0; seed < kSeeds; ++seed)
            ++counts[(unsigned) p.chooseOperation (c.deficit, c.controls, seed)];
        for (unsigned op = 0; op < Pattern::kOperations; ++op)
        {
            if (c.share[op] == 0.0)
                EXPECT_EQ (counts[op], 0) << c.what << " op " << op;
            else
                EXPECT_NEAR ((double) counts[op] / kSeeds, c.share[op], 0.015) << c.what << " op " << op;
        }
    }
}

// A pattern far from home: every kind of change at once.
std::unique_ptr<Pattern> wanderedPattern()
{
    auto p = std::make_unique<Pattern> (written ({ { 0, 120 }, { 3, 80 }, { 4, 100 }, { 8, 110 }, { 11, 70 } }));
    Controls c { .density = 0.6f, .mutate = 1.0f, .pitch = 1.0f, .timing = 1.0f, .feel = 0.3f, .relate = 0.0f };
    for (std::uint64_t bar = 0; bar < 24; ++bar)
        p->evolve (c, 7, 11, 2, bar, 124.0f, nullptr);
    return p;
}

TEST (EvolutionBudget, StepHomeWalksBackOneChangeAtATime)
{
    auto p = wanderedPattern();
    ASSERT_TRUE (p->diverged());
    unsigned calls = 0;
    while (p->stepHome())
    {
        ASSERT_LT (++calls, 200u) << "homing must end";
    }
    EXPECT_GT (calls, 3u);
    EXPECT_TRUE (evotest::liveEqualsBaseline (*p));
    EXPECT_FALSE (p->diverged());
    EXPECT_EQ (engine::evolution::distanceOf (*p), 0.0f);
    EXPECT_FALSE (p->stepHome());
}

TEST (EvolutionBudget, EachHomingStepChangesOneThing)
{
    auto p = wanderedPattern();
    auto before = std::make_unique<Pattern>();
    for (unsigned calls = 0; calls < 200; ++calls)
    {
        *before = *p;
        if (! p->stepHome())
            break;
        unsigned stepsChanged = 0;
        for (unsigned i = 0; i < 16; ++i)
            stepsChanged += p->live[i] == before->live[i] ? 0 : 1;
        // A trig brought home changes its old and its new step; anything else one step.
        const unsigned trigsBefore = (unsigned) before->liveCount(), trigsAfter = (unsigned) p->liveCount();
        EXPECT_LE (stepsChanged, 2u);
        if (stepsChanged == 2)
        {
            EXPECT_EQ (trigsBefore, trigsAfter);
        }
        EXPECT_LE (trigsAfter > trigsBefore ? trigsAfter - trigsBefore : trigsBefore - trigsAfter, 1u);
        // A native trig at home that equals its baseline step is never touched.
        for (unsigned i = 0; i < 16; ++i)
        {
            const Lineage& l = before->lineage[i];
            if (before->live[i].trig != 0 && l.dna == 1 && l.origin == (int) i && before->live[i] == before->dna[i])
            {
                EXPECT_TRUE (p->live[i] == before->live[i]) << "step " << i << " call " << calls;
            }
        }
    }
}

TEST (EvolutionBudget, StepHomeDropsDeepCopiesBeforeRestoringLostTrigs)
{
    Pattern p = written ({ { 0, 100 }, { 8, 100 } });
    p.live[8].trig = 0; // a lost baseline trig
    p.lineage[8] = Lineage {};
    auto copy = [&p] (unsigned step, std::uint8_t gen) {
        p.live[step] = trig (70);
        p.lineage[step] = Lineage { .id = 100u + step, .dna = 0, .gen = gen, .origin = (std::int8_t) step };
    };
    copy (3, 2);
    copy (5, 4);
    copy (13, 4);
    copy (10, 1);
    p.refreshAnchors();

    ASSERT_TRUE (p.stepHome());
    EXPECT_EQ (p.live[5].trig, 0) << "the earliest of the deepest goes first";
    EXPECT_EQ (p.live[13].trig, 1);
    ASSERT_TRUE (p.stepHome());
    EXPECT_EQ (p.live[13].trig, 0);
    ASSERT_TRUE (p.stepHome());
    EXPECT_EQ (p.live[3].trig, 0);
    EXPECT_EQ (p.live[8].trig, 0) << "not restored while copies of generation 2 remain";
    ASSERT_TRUE (p.stepHome());
    EXPECT_EQ (p.live[8].trig, 1) << "then the lost trig comes back";
    EXPECT_EQ (p.live[10].trig, 1) << "a first-generation copy waits for its turn";
    ASSERT_TRUE (p.stepHome());
    EXPECT_EQ (p.live[10].trig, 0);
    EXPECT_FALSE (p.stepHome());
    EXPECT_FALSE (p.diverged());
}

TEST (EvolutionBudget, StepHomeBringsMovedTrigsBackAndHalvesLargeCorrections)
{
    Pattern p = written ({ { 0, 100 }, { 6, 90 } });
    // The trig of 6 sits on 9, the one of 0 is 7 semitones up and 20 units late.
    p.live[9] = p.live[6];
    p.lineage[9] = p.lineage[6];
    p.live[6].trig = 0;
    p.lineage[6] = Lineage {};
    p.live[0].pitch = 7;
    p.live[0].micro = 20;
    p.refreshAnchors();

    ASSERT_TRUE (p.stepHome());
    EXPECT_EQ (p.live[6].trig, 1);
    EXPECT_EQ (p.live[9].trig, 0);
    const int pitches[] = { 4, 2, 0 }; // 7 -> 7 - 3 -> then within 2: whole
    for (int expected : pitches)
    {
        ASSERT_TRUE (p.stepHome());
        EXPECT_EQ (p.live[0].pitch, expected);
    }
    const int micros[] = { 10, 5, 0 };
    for (int expected : micros)
    {
        ASSERT_TRUE (p.stepHome());
        EXPECT_EQ (p.live[0].micro, expected);
    }
    EXPECT_FALSE (p.stepHome());
    EXPECT_FALSE (p.diverged());
}

TEST (EvolutionBudget, EvolveIsDeterministicPerTrackAndIteration)
{
    Controls c { .density = 0.2f, .mutate = 0.4f, .pitch = 0.3f, .timing = 0.5f, .relate = 0.0f };
    auto a = std::make_unique<Pattern> (written ({ { 0, 120 }, { 4, 100 }, { 10, 80 } }));
    auto b = std::make_unique<Pattern> (*a);
    auto other = std::make_unique<Pattern> (*a);
    for (std::uint64_t bar = 0; bar < 40; ++bar)
    {
        a->evolve (c, 1, 2, 3, bar, 120.0f, nullptr);
        b->evolve (c, 1, 2, 3, bar, 120.0f, nullptr);
        other->evolve (c, 1, 2, 4, bar, 120.0f, nullptr); // another track evolves differently
    }
    EXPECT_TRUE (evotest::samePattern (*a, *b));
    EXPECT_FALSE (evotest::samePattern (*a, *other));
    EXPECT_TRUE (a->diverged());
}
} // namespace
