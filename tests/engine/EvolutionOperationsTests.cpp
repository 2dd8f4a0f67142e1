#include "engine/evolution/Draws.h"
#include "engine/evolution/Pattern.h"

#include "EvolutionSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace
{
using engine::Step;
using engine::evolution::Controls;
using engine::evolution::Lineage;
using engine::evolution::Pattern;
using Operation = engine::evolution::Pattern::Operation;
using evotest::trig;
using evotest::written;

// Every step but `hole` holds a trig of velocity 100.
Pattern fullBut (unsigned hole)
{
    Pattern p;
    for (unsigned i = 0; i < 16; ++i)
        if (i != hole)
            p.write (i, trig (100));
    return p;
}

int onlyNewTrig (const Pattern& before, const Pattern& after)
{
    const unsigned added = evotest::liveTrigMask (after) & ~evotest::liveTrigMask (before);
    if (added == 0 || (added & (added - 1)) != 0)
        return -1;
    return __builtin_ctz (added);
}

TEST (EvolutionOperations, BirthOnAFullPatternFindsNoStep)
{
    Pattern p;
    for (unsigned i = 0; i < 16; ++i)
        p.write (i, trig());
    const auto before = std::make_unique<Pattern> (p);
    for (std::uint64_t seed = 0; seed < 20; ++seed)
        EXPECT_FALSE (p.birth (seed, 0.0f, 0.0f, nullptr));
    EXPECT_TRUE (evotest::samePattern (p, *before));
}

TEST (EvolutionOperations, BornTrigTakesPitchLocksAndSofterVelocityFromItsNearestNeighbour)
{
    struct Case
    {
        int earlierVelocity; // the trig just before the hole (searched first)
        int laterVelocity;
        int bornVelocity;
    };
    const Case cases[] = { { 35, 100, 30 }, { 100, 35, 88 }, { 42, 120, 30 }, { 127, 1, 115 } };
    for (const Case& c : cases)
    {
        Pattern p = fullBut (5);
        p.live[4].velocity = (std::uint8_t) c.earlierVelocity;
        p.live[4].pitch = 7;
        p.live[4].locks[3] = 64;
        p.live[6].velocity = (std::uint8_t) c.laterVelocity;
        p.live[6].pitch = -5;
        ASSERT_TRUE (p.birth (1234, 0.0f, 0.0f, nullptr));
        const Step& born = p.live[5];
        EXPECT_EQ (born.trig, 1);
        EXPECT_EQ (born.velocity, c.bornVelocity) << c.earlierVelocity;
        EXPECT_EQ (born.pitch, 7);
        EXPECT_EQ (born.locks[3], 64);
        EXPECT_EQ (born.micro, 0);
        const Lineage& l = p.lineage[5];
        EXPECT_EQ (l.dna, 0);
        EXPECT_EQ (l.gen, 1);
        EXPECT_EQ (l.origin, 5);
        EXPECT_EQ (l.id, p.lastId);
        EXPECT_FLOAT_EQ (l.weight, 0.35f);
    }
}

TEST (EvolutionOperations, BirthWithNoTrigNearbyUsesPlainDefaults)
{
    for (std::uint64_t seed = 0; seed < 16; ++seed)
    {
        Pattern p;
        ASSERT_TRUE (p.birth (seed, 0.0f, 0.0f, nullptr));
        const int x = onlyNewTrig (Pattern {}, p);
        ASSERT_GE (x, 0);
        EXPECT_EQ (p.live[(unsigned) x].velocity, 78);
        EXPECT_EQ (p.live[(unsigned) x].pitch, 0);
        EXPECT_EQ (p.live[(unsigned) x].locks, Step {}.locks);
    }
}

TEST (EvolutionOperations, BirthRestoresALostBaselineTrigWhole)
{
    // Step 9 is the only empty live step; its baseline holds a trig with locks and timing.
    Step s = trig (66, 4, -9);
    s.locks[10] = 12;
    Pattern p = fullBut (99);
    p.write (9, s);
    p.live[9].trig = 0;
    p.lineage[9] = Lineage {};
    p.refreshAnchors();
    ASSERT_TRUE (p.birth (77, 0.0f, 0.0f, nullptr));
    EXPECT_TRUE (p.live[9] == p.dna[9]);
    EXPECT_EQ (p.lineage[9].dna, 1);
    EXPECT_EQ (p.lineage[9].gen, 0);
    EXPECT_EQ (p.lineage[9].origin, 9);
    EXPECT_FALSE (p.diverged());
}

TEST (EvolutionOperations, DeathSparesAnchorsUnlessThinningHard)
{
    const Pattern anchors = written ({ { 0, 100 }, { 4, 100 }, { 8, 100 }, { 12, 100 } });
    for (std::uint64_t seed = 0; seed < 50; ++seed)
    {
        Pattern p = anchors;
        EXPECT_FALSE (p.death (seed, 1.0f, -0.7f)) << seed;
        EXPECT_FALSE (p.death (seed, 1.0f, 0.5f)) << seed;
    }
    int died = 0;
    for (std::uint64_t seed = 0; seed < 50; ++seed)
    {
        Pattern p = anchors;
        if (p.death (seed, 1.0f, -1.0f))
        {
            ++died;
            EXPECT_EQ (p.liveCount(), 3);
            EXPECT_EQ (p.dnaCount(), 4);
        }
    }
    EXPECT_EQ (died, 50);

    // With a weak trig beside the anchors, only the weak one dies.
    for (std::uint64_t seed = 0; seed < 50; ++seed)
    {
        Pattern p = anchors;
        p.write (7, trig (40));
        ASSERT_TRUE (p.death (seed, 1.0f, 0.0f));
        EXPECT_EQ (p.live[7].trig, 0);
        EXPECT_EQ (p.live[7].velocity, 40); // only the trig is cleared
        EXPECT_EQ (p.lineage[7].id, 0u);
        EXPECT_EQ (p.liveCount(), 4);
    }
}

TEST (EvolutionOperations, DriftMovesNonAnchorsByOneStepUnlessTheReachIsLarge)
{
    std::set<int> movesAtLowReach, movesAtHighReach;
    for (std::uint64_t seed = 0; seed < 200; ++seed)
    {
        for (float amount : { 0.7f, 1.0f })
        {
            Pattern p = written ({ { 0, 100 }, { 6, 60 } });
            const std::uint32_t id = p.lineage[6].id;
            ASSERT_TRUE (p.drift (seed, amount, 0.0f, nullptr));
            EXPECT_EQ (p.live[0].trig, 1) << "the anchor stays";
            EXPECT_EQ (p.live[6].trig, 0);
            EXPECT_EQ (p.lineage[6].id, 0u);
            const int to = onlyNewTrig (written ({ { 0, 100 }, { 6, 60 } }), p);
            ASSERT_GE (to, 0);
            EXPECT_EQ (p.lineage[(unsigned) to].id, id);
            EXPECT_EQ (p.lineage[(unsigned) to].origin, 6);
            EXPECT_EQ (p.live[(unsigned) to].velocity, 60);
            (amount > 0.7f ? movesAtHighReach : movesAtLowReach).insert (to - 6);
        }
    }
    for (int move : movesAtLowReach)
        EXPECT_EQ (std::abs (move), 1) << move;
    EXPECT_TRUE (movesAtHighReach.count (-2) + movesAtHighReach.count (2) > 0) << "large reach moves two steps";
    EXPECT_TRUE (movesAtHighReach.count (-1) + movesAtHighReach.count (1) > 0) << "but not always";

    Pattern anchorsOnly = written ({ { 0, 100 }, { 4, 100 }, { 8, 100 }, { 12, 100 } });
    for (std::uint64_t seed = 0; seed < 30; ++seed)
        EXPECT_FALSE (anchorsOnly.drift (seed, 1.0f, 0.0f, nullptr));
}

TEST (EvolutionOperations, DriftLeansTowardsHome)
{
    // The trig of step 6 has wandered to 9: back towards 8 weighs 0.8 x 1.6, away to 10 only 0.5 x 0.3.
    for (std::uint64_t seed = 0; seed < 100; ++seed)
    {
        Pattern p = written ({ { 0, 100 }, { 6, 60 } });
        p.live[9] = p.live[6];
        p.lineage[9] = p.lineage[6];
        p.live[6].trig = 0;
        p.lineage[6] = Lineage {};
        p.refreshAnchors();
        ASSERT_TRUE (p.drift (seed, 0.0f, 0.0f, nullptr));
        EXPECT_EQ (p.live[8].trig, 1) << seed;
        EXPECT_EQ (p.lineage[8].origin, 6);
    }
}

TEST (EvolutionOperations, SeededDrawsAreTheSplitMix64Output)
{
    using namespace engine::evolution::draw;
    // The first outputs of SplitMix64 started from 0.
    EXPECT_EQ (hash1 (0), 0xE220A8397B1DCDAFull);
    EXPECT_EQ (hash1 (kGolden), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ (hash2 (0), hash1 (hash1 (0)));
    EXPECT_EQ (combine (3, 5), combine (5, 3));
    EXPECT_NE (combine (3, 5), combine (3, 6));
    EXPECT_EQ (unit (0), 0.0f);
    EXPECT_EQ (unit (0x1000000), 0.0f);
    EXPECT_LT (unit (0xFFFFFFFFFFFFFFFFull), 1.0f);
    EXPECT_FLOAT_EQ (unit (0x800000), 0.5f);
}

TEST (EvolutionOperations, DriftGivesAHomelessTrigItsSourceAsHome)
{
    Pattern p = written ({ { 0, 100 } });
    p.live[9] = trig (50);
    p.lineage[9] = Lineage { .id = 30, .dna = 0, .gen = 2, .origin = -1 };
    p.refreshAnchors();
    ASSERT_TRUE (p.drift (3, 0.0f, 0.0f, nullptr));
    const int to = p.live[8].trig != 0 ? 8 : 10;
    EXPECT_EQ (p.lineage[(unsigned) to].origin, 9);
    EXPECT_EQ (p.lineage[(unsigned) to].gen, 2);
}

TEST (EvolutionOperations, SplitAndMotifCopiesAreSofterDescendants)
{
    Pattern p = written ({ { 6, 40 } });
    const std::uint32_t parentId = p.lineage[6].id;
    ASSERT_TRUE (p.split (8, 0.0f, nullptr, 0.0f));
    const int child = onlyNewTrig (written ({ { 6, 40 } }), p);
    ASSERT_GE (child, 0);
    EXPECT_LE (std::abs (child - 6), 2);
    EXPECT_EQ (p.live[(unsigned) child].velocity, 25);
    EXPECT_EQ (p.lineage[(unsigned) child].dna, 0);
    EXPECT_EQ (p.lineage[(unsigned) child].gen, 1);
    EXPECT_EQ (p.lineage[(unsigned) child].parent, parentId);
    EXPECT_EQ (p.lineage[(unsigned) child].origin, child);

    Pattern m = written ({ { 0, 30 }, { 2, 100 } });
    m.live[2].pitch = 40; // out of the nudge range: the second copy clamps it
    m.lineage[2].gen = 255;
    const std::uint32_t last = m.lastId;
    const unsigned before = evotest::liveTrigMask (m);
    ASSERT_TRUE (m.motif (4, 0.0f, nullptr, 0.0f));
    const unsigned added = evotest::liveTrigMask (m) & ~before;
    ASSERT_EQ (__builtin_popcount (added), 2);
    const unsigned a = (unsigned) __builtin_ctz (added), b = a + 2;
    EXPECT_EQ (m.live[b].trig, 1) << "the copy keeps the pair's spacing";
    EXPECT_EQ (m.liveCount(), 4);
    EXPECT_EQ (m.live[a].velocity, 25);
    EXPECT_EQ (m.live[b].velocity, 90);
    EXPECT_EQ (m.live[b].pitch, 24);
    EXPECT_EQ (m.lineage[a].id, last + 1);
    EXPECT_EQ (m.lineage[b].id, last + 2);
    EXPECT_EQ (m.lastId, last + 2);
    EXPECT_EQ (m.lineage[a].gen, 1);
    EXPECT_EQ (m.lineage[b].gen, 255); // saturates
    EXPECT_EQ (m.lineage[b].parent, m.lineage[2].id);
}

TEST (EvolutionOperations, MotifNeedsAPairOfCloseTrigsAndRoom)
{
    struct Case
    {
        const char* what;
        Pattern pattern;
    };
    Pattern fifteen;
    for (unsigned i = 0; i < 15; ++i)
        fifteen.write (i, trig());
    const auto cases = std::make_unique<Case[]> (4);
    cases[0] = { "one trig", written ({ { 3, 100 } }) };
    cases[1] = { "fifteen trigs", fifteen };
    cases[2] = { "trigs too far apart", written ({ { 0, 100 }, { 8, 100 } }) };
    Pattern crowded = fullBut (3); // fourteen trigs, holes 3 and 9: no free pair of steps 1 to 4 apart fits
    crowded.write (9, Step {});
    cases[3] = { "no room for a copy", crowded };
    for (unsigned n = 0; n < 4; ++n)
        for (std::uint64_t seed = 0; seed < 10; ++seed)
            EXPECT_FALSE (cases[n].pattern.motif (seed, 0.0f, nullptr, 0.0f)) << cases[n].what;
}

TEST (EvolutionOperations, PitchNudgeStepsGrowWithTheAmount)
{
    std::set<int> halfMoves, fullMoves;
    for (std::uint64_t seed = 0; seed < 300; ++seed)
    {
        for (float amount : { 0.5f, 1.0f })
        {
            Pattern p = written ({ { 3, 100 } });
            ASSERT_TRUE (p.pitchNudge (seed, amount));
            (amount < 1.0f ? halfMoves : fullMoves).insert (p.live[3].pitch);
            EXPECT_EQ (p.dna[3].pitch, 0);
        }
    }
    for (int move : halfMoves)
        EXPECT_EQ (std::abs (move), 1) << move;
    for (int move : fullMoves)
        EXPECT_TRUE (move != 0 && std::abs (move) <= 3) << move;

    for (std::uint64_t seed = 0; seed < 100; ++seed)
    {
        Pattern top = written ({ { 3, 100 } });
        top.live[3].pitch = 24;
        ASSERT_TRUE (top.pitchNudge (seed, 1.0f));
        EXPECT_LT (top.live[3].pitch, 24);
        EXPECT_GE (top.live[3].pitch, 21);
    }
    Pattern p = written ({ { 3, 100 } });
    EXPECT_FALSE (p.pitchNudge (1, 0.0f));
    EXPECT_FALSE (p.pitchNudge (1, -2.0f));
}

TEST (EvolutionOperations, TimingCeilingIsTwentyFiveMillisecondsOrTwelvePercentOfAStep)
{
    struct Case
    {
        float tempo;
        float ceiling;
    };
    const Case cases[] = { { 120.0f, 15.36f }, { 60.0f, 12.8f }, { 200.0f, 15.36f }, { 20.0f, 128.0f / 30.0f },
                           { 5.0f, 128.0f / 30.0f }, { -3.0f, 128.0f / 30.0f } };
    for (const Case& c : cases)
        EXPECT_NEAR (Pattern::timingCeiling (c.tempo), c.ceiling, 1e-4f) << c.tempo;
}

TEST (EvolutionOperations, TimingNudgeStaysWithinTheTrigsPermission)
{
    // An anchor may move 0.15 x t^1.4 x ceiling: below one unit at timing 0.5 and 120 BPM.
    const Pattern anchors = written ({ { 0, 100 }, { 4, 100 }, { 8, 100 }, { 12, 100 } });
    Controls controls;
    controls.timing = 0.5f;
    for (std::uint64_t seed = 0; seed < 50; ++seed)
    {
        Pattern p = anchors;
        EXPECT_FALSE (p.timingNudge (seed, controls, 120.0f));
    }

    controls.timing = 1.0f;
    int moved = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed)
    {
        Pattern p = written ({ { 0, 100 }, { 6, 60 } });
        if (! p.timingNudge (seed, controls, 120.0f))
            continue;
        ++moved;
        const float anchorLimit = 0.15f * 15.36f, nativeLimit = 0.45f * 15.36f;
        EXPECT_LE (std::abs (p.live[0].micro), anchorLimit + 0.5f);
        EXPECT_LE (std::abs (p.live[6].micro), nativeLimit + 0.5f);
        EXPECT_NE (p.live[0].micro == 0, p.live[6].micro == 0) << "exactly one trig moves";
    }
    EXPECT_GT (moved, 100);

    Pattern p = written ({ { 6, 60 } });
    EXPECT_FALSE (p.timingNudge (3, Controls {}, 120.0f)) << "timing 0 moves nothing";
    EXPECT_FLOAT_EQ (p.timingPermission (6), 0.45f);
    EXPECT_FLOAT_EQ (p.timingPermission (16), 0.0f);
    p.lineage[6].dna = 0;
    p.lineage[6].gen = 2;
    EXPECT_FLOAT_EQ (p.timingPermission (6), 1.0f);
    p.lineage[6].gen = 1;
    EXPECT_FLOAT_EQ (p.timingPermission (6), 0.75f);
}

TEST (EvolutionOperations, FeelLeansTimingNudgesEarlyOrLate)
{
    Controls early, late;
    early.timing = late.timing = 1.0f;
    early.feel = 1.0f;
    late.feel = -1.0f;
    int earlySum = 0, lateSum = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed)
    {
        Pattern a = written ({ { 6, 60 } }), b = a;
        a.timingNudge (seed, early, 120.0f);
        b.timingNudge (seed, late, 120.0f);
        earlySum += a.live[6].micro;
        lateSum += b.live[6].micro;
    }
    EXPECT_LT (earlySum, 0);
    EXPECT_GT (lateSum, 0);
}

TEST (EvolutionOperations, ApplyRunsEachOperationDeterministically)
{
    Controls controls { .density = 0.3f, .mutate = 0.9f, .pitch = 0.8f, .timing = 0.7f, .feel = 0.2f, .relate = 0.5f };
    Pattern::Occupancy occupancy {};
    occupancy[2] = 1.0f;
    occupancy[10] = 0.5f;
    const Pattern base = written ({ { 0, 110 }, { 3, 70 }, { 6, 90 }, { 10, 100 }, { 13, 50 } });
    for (unsigned op = 0; op < Pattern::kOperations; ++op)
    {
        for (std::uint64_t seed : { 1ull, 99ull, 0xDEADBEEFull })
        {
            auto a = std::make_unique<Pattern> (base);
            auto b = std::make_unique<Pattern> (base);
            const bool ca = a->apply ((Operation) op, seed, controls, 133.0f, &occupancy);
            const bool cb = b->apply ((Operation) op, seed, controls, 133.0f, &occupancy);
            EXPECT_TRUE (ca) << op;
            EXPECT_EQ (ca, cb);
            EXPECT_TRUE (evotest::samePattern (*a, *b)) << op;
            EXPECT_TRUE (a->diverged()) << op;
        }
    }
    Pattern p = base;
    EXPECT_FALSE (p.apply ((Operation) 7, 1, controls, 120.0f, nullptr));
    EXPECT_FALSE (p.apply ((Operation) 200, 1, controls, 120.0f, nullptr));
    EXPECT_TRUE (evotest::samePattern (p, base));
}

TEST (EvolutionOperations, PositiveRelateSeeksBusyStepsNegativeAvoidsThem)
{
    // Other tracks play only on odd steps; births should follow (or shun) them.
    Pattern::Occupancy occupancy {};
    for (unsigned i = 1; i < 16; i += 2)
        occupancy[i] = 1.0f;
    int oddSeek = 0, oddAvoid = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed)
    {
        Pattern seek, avoid;
        seek.birth (seed, 0.0f, 1.0f, &occupancy);
        avoid.birth (seed, 0.0f, -1.0f, &occupancy);
        oddSeek += (evotest::liveTrigMask (seek) & 0xAAAAu) != 0 ? 1 : 0;
        oddAvoid += (evotest::liveTrigMask (avoid) & 0xAAAAu) != 0 ? 1 : 0;
    }
    EXPECT_GT (oddSeek, oddAvoid);
    EXPECT_EQ (oddAvoid, 0);
}
} // namespace
