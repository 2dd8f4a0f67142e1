#include "engine/evolution/Global.h"

#include "EvolutionSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using engine::evolution::Context;
using engine::evolution::GlobalState;
using engine::evolution::Lineage;
using engine::evolution::Memory;
using engine::evolution::Outcome;
using engine::evolution::Pattern;
using engine::evolution::Patterns;
using evotest::trig;
using evotest::written;

// Puts trigs made by evolution (generation 1, d = 1.15 each) on the given steps.
void addMade (Pattern& p, std::initializer_list<unsigned> steps)
{
    for (unsigned step : steps)
    {
        p.live[step] = trig (70);
        p.lineage[step] = Lineage { .id = ++p.lastId, .dna = 0, .gen = 1, .origin = (std::int8_t) step };
    }
    p.refreshAnchors();
}

// Eight tracks with small grooves of their own.
std::unique_ptr<Patterns> groove()
{
    auto p = std::make_unique<Patterns>();
    const unsigned first[8] = { 0, 2, 4, 1, 0, 6, 3, 8 };
    for (unsigned t = 0; t < 8; ++t)
    {
        (*p)[t].write (first[t], trig (110));
        (*p)[t].write ((first[t] + 4 + t) % 16, trig (80));
        (*p)[t].write ((first[t] + 10) % 16, trig (95));
    }
    return p;
}

float trackDistance (const Pattern& p)
{
    return engine::evolution::distanceOf (p);
}

TEST (EvolutionGlobal, AllowancesGrowWithEvolveMutateAndDepth)
{
    struct Case
    {
        float evolve, mutate;
        float allowed;
    };
    const Case cases[] = { { 1.0f, 0.25f, 32.0f }, { 0.0f, 1.0f, 0.0f },  { -1.0f, 1.0f, 0.0f },
                           { 0.5f, 1.0f, 20.0f },  { 3.0f, 0.25f, 32.0f }, { 1.0f, -4.0f, 16.0f },
                           { 1.0f, 9.0f, 80.0f } };
    for (const Case& c : cases)
    {
        GlobalState s;
        s.evolve = c.evolve;
        s.mutate = c.mutate;
        EXPECT_FLOAT_EQ (engine::evolution::allowedDistance (s), c.allowed) << c.evolve << " " << c.mutate;
    }

    GlobalState s;
    s.evolve = 1.0f;
    s.depth = { 0.0f, 0.5f, 1.0f, 2.0f, -1.0f, 0.25f, 0.1f, 0.85f };
    const float allowance[8] = { 0.0f, 8.0f, 16.0f, 16.0f, 0.0f, 4.0f, 1.6f, 13.6f };
    for (unsigned t = 0; t < 8; ++t)
        EXPECT_FLOAT_EQ (engine::evolution::trackAllowance (s, t), allowance[t]) << t;
    EXPECT_FLOAT_EQ (engine::evolution::trackAllowance (s, 9), allowance[1]);
}

TEST (EvolutionGlobal, GrowthBudgetRoundsNineAndAHalfAtRandom)
{
    int nines = 0, tens = 0;
    for (std::uint64_t seed = 0; seed < 2000; ++seed)
    {
        EXPECT_EQ (engine::evolution::globalBudget (0.0f, seed), 0u);
        const unsigned full = engine::evolution::globalBudget (1.0f, seed);
        ASSERT_TRUE (full == 9 || full == 10) << full;
        (full == 9 ? nines : tens) += 1;
        EXPECT_EQ (engine::evolution::globalBudget (5.0f, seed), full);
        EXPECT_LE (engine::evolution::globalBudget (0.5f, seed), 4u); // 9.5 x 0.5^1.6 = 3.13
    }
    EXPECT_GT (nines, 800);
    EXPECT_GT (tens, 800);
}

TEST (EvolutionGlobal, ActivityTargetLeansOnRoomOfTheEvolvingTracks)
{
    auto p = std::make_unique<Patterns>();
    (*p)[0] = written ({ { 0, 100 } });           // activity 1, room 10.9
    (*p)[1] = written ({ { 4, 100 }, { 5, 100 } }); // activity 1.55 / sqrt 2, room 10.35 / sqrt 2
    const float sqrt2 = std::sqrt (2.0f);
    const float a = 1.0f + 1.55f / sqrt2;
    GlobalState s;
    s.density = 0.0f;
    EXPECT_FLOAT_EQ (engine::evolution::activityTarget (*p, s), a);
    s.density = 1.0f;
    EXPECT_FLOAT_EQ (engine::evolution::activityTarget (*p, s), a + 0.5f * (10.9f + 10.35f / sqrt2));
    s.depth[1] = 0.0f; // a track out of evolution lends no room
    EXPECT_FLOAT_EQ (engine::evolution::activityTarget (*p, s), a + 0.5f * 10.9f);
    s.density = -0.5f;
    EXPECT_FLOAT_EQ (engine::evolution::activityTarget (*p, s), a * 0.6f);
    s.density = -9.0f;
    EXPECT_NEAR (engine::evolution::activityTarget (*p, s), a * 0.2f, 1e-5f);
}

TEST (EvolutionGlobal, EvolveZeroHomesUpToEightChangesOrSixteenAtAnEpoch)
{
    for (std::uint8_t atEpoch : { 0, 1 })
    {
        auto p = std::make_unique<Patterns>();
        for (unsigned t = 0; t < 2; ++t)
        {
            (*p)[t] = written ({ { 0, 100 }, { 4, 100 }, { 8, 100 }, { 12, 100 } });
            addMade ((*p)[t], { 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15 });
        }
        GlobalState s; // evolve 0 by default
        Context ctx;
        ctx.atEpoch = atEpoch;
        Memory memory;
        const Outcome o = engine::evolution::evolveGlobal (*p, s, ctx, memory);
        EXPECT_EQ (o.homed, atEpoch != 0 ? 16u : 8u);
        EXPECT_EQ (o.grown, 0u);
        EXPECT_FLOAT_EQ (o.allowed, 0.0f);
        EXPECT_NEAR (o.before, 2 * 12 * 1.15f, 1e-4f);
        EXPECT_NEAR (o.after, o.before - (float) o.homed * 1.15f, 1e-3f);
        // The worse track first, the lower of equals: the two take turns.
        EXPECT_EQ ((*p)[0].liveCount(), 16 - (int) o.homed / 2);
        EXPECT_EQ ((*p)[1].liveCount(), 16 - (int) o.homed / 2);
    }
}

TEST (EvolutionGlobal, WhenOnlyTheTotalIsTooHighShallowTracksComeHomeFirst)
{
    auto p = std::make_unique<Patterns>();
    GlobalState s;
    s.evolve = 1.0f; // allowed 32
    s.depth = { 0.6f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    (*p)[0] = written ({ { 0, 100 } });
    addMade ((*p)[0], { 1, 2, 3, 5, 6, 7, 9 }); // 8.05, within its 9.6
    for (unsigned t = 1; t < 4; ++t)
    {
        (*p)[t] = written ({ { 0, 100 } });
        addMade ((*p)[t], { 2, 3, 5, 6, 7, 9, 10, 11 }); // 9.2 each, within 16
    }
    Context ctx;
    ctx.atEpoch = 0;
    Memory memory;
    const Outcome o = engine::evolution::evolveGlobal (*p, s, ctx, memory);
    // Urges d x (1.5 - depth): track 0 (7.245) comes home until it drops below
    // the deep tracks' 4.6, although each of those is further away.
    EXPECT_EQ (o.homed, 4u);
    EXPECT_EQ ((*p)[0].liveCount(), 8 - 3);
    EXPECT_EQ ((*p)[1].liveCount(), 9 - 1);
    EXPECT_EQ ((*p)[2].liveCount(), 9);
    EXPECT_EQ ((*p)[3].liveCount(), 9);
    EXPECT_NEAR (o.before, 35.65f, 1e-3f);
    EXPECT_NEAR (o.after, 35.65f - 4 * 1.15f, 1e-3f);
    EXPECT_LE (o.after, 32.0f);
}

TEST (EvolutionGlobal, ATrackThatCannotStepHomeIsNotTriedAgain)
{
    auto p = std::make_unique<Patterns>();
    // Track 0: live equals the baseline, but the trig of step 3 names step 5 as its
    // home, so the two trigs seem crossed: a distance stepHome cannot reduce.
    (*p)[0] = written ({ { 3, 100 }, { 5, 100 } });
    (*p)[0].lineage[3].origin = 5;
    ASSERT_GT (trackDistance ((*p)[0]), 4.0f);
    ASSERT_FALSE (Pattern ((*p)[0]).stepHome());
    // Track 1: two made trigs, 2.3 away.
    (*p)[1] = written ({ { 0, 100 } });
    addMade ((*p)[1], { 6, 9 });

    GlobalState s;
    Context ctx;
    ctx.atEpoch = 0;
    Memory memory;
    const Outcome o = engine::evolution::evolveGlobal (*p, s, ctx, memory);
    EXPECT_EQ (o.homed, 2u);
    EXPECT_EQ (trackDistance ((*p)[1]), 0.0f);
    EXPECT_GT (trackDistance ((*p)[0]), 4.0f);
}

TEST (EvolutionGlobal, GrowthNeedsAnEpochMutateEvolveAndNoHoming)
{
    struct Case
    {
        const char* what;
        float evolve, mutate;
        std::uint8_t atEpoch;
        bool wandered; // track 7 starts over its allowance
        bool grows;
    };
    const Case cases[] = {
        { "epoch", 1.0f, 1.0f, 1, false, true },        { "between epochs", 1.0f, 1.0f, 0, false, false },
        { "mutate 0", 1.0f, 0.0f, 1, false, false },    { "evolve 0", 0.0f, 1.0f, 1, false, false },
        { "after homing", 1.0f, 1.0f, 1, true, false },
    };
    for (const Case& c : cases)
    {
        auto p = groove();
        GlobalState s;
        s.evolve = c.evolve;
        s.mutate = c.mutate;
        s.depth[6] = 0.0f;
        if (c.wandered)
        {
            s.depth[7] = 0.0f;
            addMade ((*p)[7], { 1, 2 });
        }
        Context ctx;
        ctx.atEpoch = c.atEpoch;
        ctx.seedA = 5;
        ctx.seedB = 6;
        ctx.epoch = 3;
        Memory memory;
        auto trackSix = std::make_unique<Pattern> ((*p)[6]);
        const Outcome o = engine::evolution::evolveGlobal (*p, s, ctx, memory);
        EXPECT_EQ (o.grown > 0, c.grows) << c.what;
        unsigned perTrack = 0;
        for (unsigned t = 0; t < 8; ++t)
        {
            perTrack += o.perTrack[t];
            EXPECT_FLOAT_EQ (memory.recent[t], c.atEpoch != 0 ? 0.6f * o.perTrack[t] : 0.0f) << c.what;
        }
        EXPECT_EQ (perTrack, o.grown) << c.what;
        EXPECT_EQ (o.perTrack[6], 0) << "depth 0 never grows";
        EXPECT_TRUE (evotest::samePattern ((*p)[6], *trackSix)) << c.what;
        EXPECT_NEAR (o.after, engine::evolution::distanceOf (*p), 1e-3f) << c.what;
    }
}

TEST (EvolutionGlobal, EmptyBaselinesNeverGrow)
{
    auto p = std::make_unique<Patterns>();
    GlobalState s;
    s.evolve = 1.0f;
    s.mutate = 1.0f;
    s.density = 1.0f;
    Memory memory;
    for (std::uint64_t epoch = 0; epoch < 10; ++epoch)
    {
        Context ctx;
        ctx.epoch = epoch;
        EXPECT_EQ (engine::evolution::evolveGlobal (*p, s, ctx, memory).grown, 0u);
    }
    for (const Pattern& pattern : *p)
        EXPECT_EQ (pattern.liveCount(), 0);
}

TEST (EvolutionGlobal, PassesNeverPushTracksPastTheirAllowances)
{
    auto p = groove();
    GlobalState s;
    s.evolve = 0.45f;
    s.mutate = 0.8f;
    s.density = 0.4f;
    s.pitch = 0.6f;
    s.timing = 0.5f;
    Memory memory;
    float most = 0.0f;
    for (std::uint64_t bar = 0; bar < 160; ++bar)
    {
        Context ctx;
        ctx.seedA = 77;
        ctx.seedB = 0x1234;
        ctx.epoch = bar / 4;
        ctx.atEpoch = bar % 4 == 0 ? 1 : 0;
        const Outcome o = engine::evolution::evolveGlobal (*p, s, ctx, memory);
        float total = 0.0f;
        for (unsigned t = 0; t < 8; ++t)
        {
            const float d = trackDistance ((*p)[t]);
            EXPECT_LE (d, engine::evolution::trackAllowance (s, t) + 1e-3f) << "bar " << bar << " track " << t;
            total += d;
        }
        EXPECT_LE (total, engine::evolution::allowedDistance (s) + 1e-3f) << "bar " << bar;
        EXPECT_NEAR (o.after, total, 1e-3f);
        most = std::max (most, total);
    }
    EXPECT_GT (most, 0.5f * engine::evolution::allowedDistance (s)) << "the groove did wander";
}

TEST (EvolutionGlobal, AGrooveOnTargetIsNeverSplitOrCopied)
{
    // With the density at the baseline the groove starts on target: split and
    // motif (the only mutations that name a parent) have no weight.
    GlobalState s;
    s.evolve = 1.0f;
    s.mutate = 0.2f; // at most one growth unit
    s.pitch = 0.5f;
    bool fullerCopies = false;
    for (std::uint64_t epoch = 0; epoch < 150; ++epoch)
    {
        for (float density : { 0.0f, 1.0f })
        {
            auto p = groove();
            s.density = density;
            Context ctx;
            ctx.epoch = epoch;
            Memory memory;
            engine::evolution::evolveGlobal (*p, s, ctx, memory);
            for (const Pattern& pattern : *p)
            {
                for (unsigned i = 0; i < 16; ++i)
                {
                    const bool copy = pattern.live[i].trig != 0 && pattern.lineage[i].parent != 0;
                    if (density == 0.0f)
                        EXPECT_FALSE (copy) << "epoch " << epoch;
                    else
                        fullerCopies = fullerCopies || copy;
                }
            }
        }
    }
    EXPECT_TRUE (fullerCopies) << "a groove asked to be fuller does get copies";
}

TEST (EvolutionGlobal, EqualInputsGiveEqualPasses)
{
    GlobalState s;
    s.evolve = 0.8f;
    s.mutate = 0.7f;
    s.pitch = 0.4f;
    s.density = 0.3f;
    s.relate = 0.5f;
    auto a = groove(), b = groove(), c = groove();
    Memory ma, mb, mc;
    for (std::uint64_t epoch = 0; epoch < 12; ++epoch)
    {
        Context ctx;
        ctx.seedA = 0xC8E7003 ^ 42;
        ctx.seedB = 99;
        ctx.epoch = epoch;
        ctx.tempo = 97.0f;
        const Outcome oa = engine::evolution::evolveGlobal (*a, s, ctx, ma);
        const Outcome ob = engine::evolution::evolveGlobal (*b, s, ctx, mb);
        ctx.seedB = 100; // another pattern identity
        engine::evolution::evolveGlobal (*c, s, ctx, mc);
        EXPECT_EQ (oa.grown, ob.grown);
        EXPECT_EQ (oa.perTrack, ob.perTrack);
        EXPECT_EQ (oa.after, ob.after);
    }
    bool anyDifferent = false;
    for (unsigned t = 0; t < 8; ++t)
    {
        EXPECT_TRUE (evotest::samePattern ((*a)[t], (*b)[t])) << t;
        anyDifferent = anyDifferent || ! evotest::samePattern ((*a)[t], (*c)[t]);
    }
    EXPECT_EQ (ma.recent, mb.recent);
    EXPECT_TRUE (anyDifferent);
}
} // namespace
