#include "engine/evolution/Pattern.h"

#include "EvolutionSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using engine::Step;
using engine::evolution::Lineage;
using engine::evolution::Pattern;
using evotest::trig;
using evotest::written;

void expectDefaultRecord (const Lineage& l, unsigned step)
{
    EXPECT_EQ (l.id, 0u) << "step " << step;
    EXPECT_EQ (l.dna, 1) << "step " << step;
    EXPECT_EQ (l.gen, 0) << "step " << step;
    EXPECT_EQ (l.parent, 0u) << "step " << step;
    EXPECT_EQ (l.origin, -1) << "step " << step;
    EXPECT_EQ (l.anchor, 0) << "step " << step;
}

TEST (EvolutionPattern, AnchorRuleFollowsMetricalWeightAndVelocity)
{
    struct Case
    {
        unsigned step;
        int velocity;
        bool anchor;
    };
    const Case cases[] = {
        { 0, 1, true },     { 0, 127, true },  { 4, 37, true },   { 4, 36, false }, { 12, 100, true },
        { 2, 108, true },   { 2, 107, false }, { 14, 108, true }, { 6, 107, false }, { 1, 127, false },
        { 15, 127, false },
    };
    for (const Case& c : cases)
    {
        const Pattern p = written ({ { c.step, c.velocity } });
        EXPECT_EQ (p.lineage[c.step].anchor != 0, c.anchor) << "step " << c.step << " velocity " << c.velocity;
    }

    // Weight: native trigs from their strength, made trigs 0.35, empty steps 0.
    Pattern p = written ({ { 0, 127 }, { 5, 0 } });
    EXPECT_FLOAT_EQ (p.lineage[0].weight, 1.0f);
    EXPECT_FLOAT_EQ (p.lineage[5].weight, 0.3f * 0.65f * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ (p.lineage[3].weight, 0.0f);
    p.lineage[5].dna = 0;
    p.refreshAnchors();
    EXPECT_FLOAT_EQ (p.lineage[5].weight, 0.35f);
}

TEST (EvolutionPattern, FourOnTheFloorAtVelocity100IsAllAnchors)
{
    const Pattern p = written ({ { 0, 100 }, { 4, 100 }, { 8, 100 }, { 12, 100 } });
    for (unsigned i : { 0u, 4u, 8u, 12u })
        EXPECT_EQ (p.lineage[i].anchor, 1) << i;
}

TEST (EvolutionPattern, WriteNumbersTrigsAndGivesEveryWrittenStepItsHome)
{
    Pattern p;
    p.write (3, trig());
    p.write (7, Step {}); // an empty step still names its own index as home
    p.write (9, trig());
    EXPECT_EQ (p.lineage[3].id, 1u);
    EXPECT_EQ (p.lineage[9].id, 2u);
    EXPECT_EQ (p.lastId, 2u);
    EXPECT_EQ (p.lineage[7].id, 0u);
    EXPECT_EQ (p.lineage[7].origin, 7);
    EXPECT_EQ (p.lineage[3].origin, 3);
    EXPECT_TRUE (p.dna[9] == trig() && p.live[9] == trig());

    p.setTrig (7, true);
    EXPECT_EQ (p.dna[7].trig, 1);
    EXPECT_EQ (p.live[7].trig, 1);
    EXPECT_EQ (p.lineage[7].id, 3u);
}

TEST (EvolutionPattern, StepsPastTheEndAreIgnored)
{
    Pattern p = written ({ { 0, 100 }, { 6, 90 } });
    const auto before = std::make_unique<Pattern> (p);
    p.write (16, trig());
    p.setTrig (16, true);
    p.write (200, Step {});
    EXPECT_TRUE (evotest::samePattern (p, *before));
}

TEST (EvolutionPattern, ClearingTheLastBaselineTrigRevertsEverything)
{
    Pattern p = written ({ { 4, 100 } });
    ASSERT_TRUE (p.birth (11, 0.0f, 0.0f, nullptr));
    ASSERT_TRUE (p.diverged());

    p.write (4, Step {});
    EXPECT_EQ (p.dnaCount(), 0);
    EXPECT_TRUE (evotest::liveEqualsBaseline (p));
    for (unsigned i = 0; i < engine::kPatternSteps; ++i)
        expectDefaultRecord (p.lineage[i], i);
    EXPECT_FALSE (p.diverged());
}

TEST (EvolutionPattern, RevertAndRebaseLeaveNothingToMeasure)
{
    for (bool rebase : { false, true })
    {
        Pattern p = written ({ { 0, 110 }, { 3, 80 }, { 8, 100 }, { 10, 90 } });
        ASSERT_TRUE (p.birth (5, 0.0f, 0.0f, nullptr));
        ASSERT_TRUE (p.drift (9, 1.0f, 0.0f, nullptr));
        ASSERT_TRUE (p.pitchNudge (3, 1.0f));
        ASSERT_TRUE (p.diverged());
        const int liveBefore = p.liveCount();

        if (rebase)
            p.rebase();
        else
            p.revert();

        EXPECT_FALSE (p.diverged()) << rebase;
        const auto m = p.measure();
        EXPECT_EQ (m.structural + m.moved + m.pitch + m.timing + m.generations + m.changed, 0.0f) << rebase;
        EXPECT_EQ (p.distanceFromDna(), 0.0f) << rebase;
        EXPECT_EQ (p.dnaCount(), rebase ? liveBefore : 4) << rebase;
        for (unsigned i = 0; i < engine::kPatternSteps; ++i)
            if (p.live[i].trig != 0)
            {
                EXPECT_EQ (p.lineage[i].origin, (int) i);
            }
    }
}

TEST (EvolutionPattern, MeasureMatchesTrigsToTheirHomesFirstComeFirstServed)
{
    // Baseline trigs on 0 and 4. The trig of 4 has moved to 6; a second native
    // trig on 10 names the same home and so counts as unmatched.
    Pattern p = written ({ { 0, 100 }, { 4, 100 } });
    p.live[6] = p.live[4];
    p.lineage[6] = p.lineage[4];
    p.live[4].trig = 0;
    p.lineage[4] = Lineage {};
    p.live[10] = trig (100);
    p.lineage[10] = Lineage { .id = 40, .origin = 4 };
    // Step 0 keeps its home but changes in pitch, timing and velocity.
    p.live[0].pitch = 3;
    p.live[0].micro = 8;
    p.live[0].velocity = 90;
    p.refreshAnchors();

    const auto m = p.measure();
    EXPECT_FLOAT_EQ (m.structural, 1.0f);
    EXPECT_FLOAT_EQ (m.moved, 2.0f);
    EXPECT_FLOAT_EQ (m.pitch, 3.0f);
    EXPECT_FLOAT_EQ (m.timing, 1.0f);
    EXPECT_FLOAT_EQ (m.generations, 1.0f);
    EXPECT_FLOAT_EQ (m.changed, 1.0f);
    EXPECT_FLOAT_EQ (engine::evolution::distanceOf (p), 1.0f + 1.0f + 0.6f + 0.5f + 0.15f + 0.1f);
    // Quick distance: born on 6 and 10 (2), lost on 4 (2 x 1), moved 2 + 6 steps.
    EXPECT_FLOAT_EQ (p.distanceFromDna(), 2.0f + 2.0f + 0.35f * 8.0f);
    EXPECT_TRUE (p.diverged());

    // A baseline trig nobody accounts for counts 2; made trigs count their generation.
    Pattern q = written ({ { 2, 100 }, { 9, 100 } });
    q.live[2].trig = 0;
    q.lineage[2] = Lineage {};
    q.live[5] = trig();
    q.lineage[5] = Lineage { .id = 9, .dna = 0, .gen = 3, .origin = 5 };
    q.refreshAnchors();
    const auto mq = q.measure();
    EXPECT_FLOAT_EQ (mq.structural, 2.0f + 1.0f);
    EXPECT_FLOAT_EQ (mq.generations, 3.0f);
}

TEST (EvolutionPattern, DensityTargetScalesTowardsFullOrEmpty)
{
    const Pattern p = written ({ { 0, 100 }, { 4, 100 }, { 8, 100 }, { 12, 100 } });
    struct Case
    {
        float density;
        int target;
    };
    const Case cases[] = { { 0.5f, 10 }, { -0.5f, 2 }, { -1.0f, 0 }, { 0.0f, 4 },  { 1.0f, 16 },
                           { 3.0f, 16 }, { -7.0f, 0 }, { 0.25f, 7 }, { -0.375f, 3 } }; // 0.25 -> 7, -0.375 -> 2.5 -> 3
    for (const Case& c : cases)
        EXPECT_EQ (p.densityTarget (c.density), c.target) << c.density;
    EXPECT_EQ (Pattern().densityTarget (0.5f), 8);
}

TEST (EvolutionPattern, ActivityAndRoomWeighStepsOverTheBaselineCount)
{
    Pattern p = written ({ { 0, 100 }, { 1, 100 } });
    const float sqrt2 = std::sqrt (2.0f);
    EXPECT_FLOAT_EQ (p.activity (true), (1.0f + 0.65f) / sqrt2);
    EXPECT_FLOAT_EQ (p.room(), (11.9f - 1.65f) / sqrt2);
    p.live[4] = trig(); // the live sum is still divided by the baseline count
    EXPECT_FLOAT_EQ (p.activity (false), (1.0f + 0.65f + 0.9f) / sqrt2);

    Pattern empty;
    empty.live[3] = trig();
    EXPECT_EQ (empty.activity (true), 0.0f);
    EXPECT_EQ (empty.activity (false), 0.0f);
    EXPECT_EQ (empty.room(), 0.0f);

    Pattern::Occupancy occupancy {};
    p.contributeOccupancy (occupancy, 0.5f);
    p.contributeOccupancy (occupancy, 0.5f);
    EXPECT_EQ (occupancy[0], 1.0f);
    EXPECT_EQ (occupancy[4], 1.0f);
    EXPECT_EQ (occupancy[2], 0.0f);
}

TEST (EvolutionPattern, AdoptTakesLiveStepsOnlyWhereBaselinesAgree)
{
    Pattern mine = written ({ { 0, 100 }, { 8, 100 } });
    auto other = std::make_unique<Pattern> (mine);
    ASSERT_TRUE (other->birth (21, 0.0f, 0.0f, nullptr));
    other->lastId += 50;
    // Differ in one baseline step: that step keeps its own live step.
    other->dna[0].velocity = 50;
    other->live[0].velocity = 40;

    mine.adopt (*other);
    for (unsigned i = 1; i < engine::kPatternSteps; ++i)
    {
        EXPECT_TRUE (mine.live[i] == other->live[i]) << i;
        EXPECT_EQ (mine.lineage[i].id, other->lineage[i].id) << i;
    }
    EXPECT_EQ (mine.live[0].velocity, 100);
    EXPECT_EQ (mine.lastId, other->lastId);

    // Baselines that differ everywhere: no live step changes, lastId still rises.
    Pattern a = written ({ { 1, 100 } });
    Pattern b;
    for (unsigned i = 0; i < engine::kPatternSteps; ++i)
        b.write (i, trig (20 + (int) i));
    const auto liveBefore = a.live;
    a.adopt (b);
    EXPECT_EQ (a.live, liveBefore);
    EXPECT_EQ (a.lastId, 16u);
    // The smaller lastId never lowers it.
    b.adopt (Pattern {});
    EXPECT_EQ (b.lastId, 16u);
}

TEST (EvolutionPattern, RestoreLiveRenumbersTrigsAndRebuildsAnchors)
{
    Pattern p = written ({ { 0, 100 }, { 4, 100 } });
    const std::uint32_t base = p.lastId;
    Pattern::Steps steps {};
    Pattern::Lineages records {};
    steps[2] = trig (120);
    records[2] = Lineage { .id = 999, .dna = 1, .gen = 0, .origin = 2, .weight = 0.0f, .anchor = 0 };
    steps[7] = trig (90);
    records[7] = Lineage { .id = 5, .dna = 0, .gen = 4, .origin = 7 };
    records[9] = Lineage { .id = 77, .dna = 0, .gen = 9, .origin = 3 }; // empty step: record dropped

    p.restoreLive (steps, records);
    EXPECT_EQ (p.lineage[2].id, base + 1);
    EXPECT_EQ (p.lineage[7].id, base + 2);
    EXPECT_EQ (p.lastId, base + 2);
    EXPECT_EQ (p.lineage[7].gen, 4);
    EXPECT_EQ (p.lineage[2].anchor, 1); // step 2 at 120 is an anchor again
    EXPECT_FLOAT_EQ (p.lineage[7].weight, 0.35f);
    expectDefaultRecord (p.lineage[9], 9);
    EXPECT_EQ (p.dnaCount(), 2); // the baseline is untouched
    EXPECT_TRUE (p.diverged());
}

TEST (EvolutionPattern, DivergedLooksAtTrigsStepsAndLineage)
{
    const Pattern home = written ({ { 0, 100 }, { 6, 100 } });
    EXPECT_FALSE (home.diverged());

    struct Case
    {
        const char* what;
        void (*change) (Pattern&);
        bool diverged;
    };
    const Case cases[] = {
        { "lost trig", [] (Pattern& p) { p.live[6].trig = 0; }, true },
        { "extra trig", [] (Pattern& p) { p.live[3].trig = 1; }, true },
        { "velocity", [] (Pattern& p) { p.live[0].velocity = 99; }, true },
        { "made by evolution", [] (Pattern& p) { p.lineage[6].dna = 0; }, true },
        { "home elsewhere", [] (Pattern& p) { p.lineage[6].origin = 5; }, true },
        { "empty step fields", [] (Pattern& p) { p.live[3].velocity = 10; }, false },
        { "weight only", [] (Pattern& p) { p.lineage[0].weight = 0.1f; }, false },
    };
    for (const Case& c : cases)
    {
        auto p = std::make_unique<Pattern> (home);
        c.change (*p);
        EXPECT_EQ (p->diverged(), c.diverged) << c.what;
    }
}

TEST (EvolutionPattern, MetricalWeights)
{
    const float expected[16] = { 1.0f, 0.3f, 0.5f, 0.3f, 0.8f, 0.3f, 0.5f, 0.3f,
                                 0.8f, 0.3f, 0.5f, 0.3f, 0.8f, 0.3f, 0.5f, 0.3f };
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (Pattern::metricalWeight (i), expected[i]) << i;
}
} // namespace
