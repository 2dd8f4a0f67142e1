#include "AllocationCounter.h"
#include "ConductTestSupport.h"

#include "engine/conduct/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
using namespace engine::conductpattern;
using conducttest::lineOf;
using conducttest::planAt;

// The engine is a few kilobytes; keep it off the test's stack. Tracks hand
// their engines hashed seeds; a small seed would start the xorshift generator
// with a run of tiny draws, so the test numbers are spread the same way.
std::unique_ptr<Engine> engineWith (std::uint32_t seed)
{
    auto e = std::make_unique<Engine>();
    e->reset (seed * 0x9E3779B1u);
    return e;
}

Mutation mutation (Kind kind, unsigned from, unsigned to, unsigned velocity = 0, unsigned ratchet = 1)
{
    Mutation m;
    m.kind = kind;
    m.from = static_cast<std::uint8_t> (from);
    m.to = static_cast<std::uint8_t> (to);
    m.velocity = static_cast<std::uint8_t> (velocity);
    m.ratchet = static_cast<std::uint8_t> (ratchet);
    return m;
}

// Makes `e` analyse the line and play `motif` as its current motif.
void useMotif (Engine& e, const Line& line, Role role, const Motif& motif)
{
    e.intelligence = analyse (line, 16, role);
    e.patternHash = Engine::hashPattern (line, 16, role);
    e.motifs[0] = motif;
    e.motifs[0].id = 1;
    e.motifs[0].hash = e.patternHash;
    e.current = 0;
}

Motif motifOf (std::initializer_list<std::pair<Mutation, std::uint8_t>> items)
{
    Motif m;
    for (const auto& [mutation, passes] : items)
    {
        m.mutations[m.count] = mutation;
        m.passes[m.count] = passes;
        ++m.count;
    }
    return m;
}

std::multiset<int> kindsIn (const Engine& e)
{
    std::multiset<int> out;
    for (const auto& s : e.slots)
        if (s.kind != Kind::None)
            out.insert (static_cast<int> (s.kind));
    return out;
}

bool sameOutput (const Output& a, const Output& b)
{
    return a.touched == b.touched && a.steps == b.steps;
}

// ------------------------------------------------------------------------------------------------
// Passes

TEST (ConductEngine, IdlePassesReturnNothingAndLeaveTheMotifsAlone)
{
    const auto line = lineOf ({ 0, 3, 4, 8, 11, 12 });
    auto warm = engineWith (7);
    for (std::uint64_t p = 0; p < 8; ++p)
        warm->pass (line, 16, Role::Kick, 0.8f, 0.0f, p, planAt (Letter::A, p / 4, static_cast<std::uint32_t> (p % 4)), 0);
    ASSERT_GE (warm->current, 0);
    const auto motifs = warm->motifs;

    Plan inactive = planAt (Letter::A, 2);
    inactive.active = false;
    struct Case
    {
        const char* what;
        float depth;
        Line line;
        Plan plan;
    };
    const Case cases[] = {
        { "shallow", 0.02f, line, planAt (Letter::A, 2) },
        { "shallow thinning", -0.02f, line, planAt (Letter::A, 2) },
        { "empty pattern", 0.8f, Line {}, planAt (Letter::A, 2) },
        { "inactive plan", 0.8f, line, inactive },
    };
    for (const auto& c : cases)
    {
        auto e = std::make_unique<Engine> (*warm);
        const Output& out = e->pass (c.line, 16, Role::Kick, c.depth, 0.0f, 8, c.plan, 0);
        EXPECT_EQ (out.touched, 0) << c.what;
        EXPECT_EQ (e->liveCount(), 0u) << c.what;
        EXPECT_EQ (e->current, -1) << c.what;
        EXPECT_TRUE (e->freshStart) << c.what;
        EXPECT_EQ (e->lastPass, 8u) << c.what;
        for (unsigned k = 0; k < kMotifSlots; ++k)
        {
            EXPECT_EQ (e->motifs[k].id, motifs[k].id) << c.what;
            EXPECT_EQ (e->motifs[k].count, motifs[k].count) << c.what;
        }
    }
}

TEST (ConductEngine, SameSeedReplaysAndACopyContinuesLikeTheOriginal)
{
    const Line lines[] = { lineOf ({ 0, 4, 8, 10, 12 }), lineOf ({ 0, 3, 6, 8, 11, 14 }), lineOf ({ 2, 6, 10, 14 }, 70) };
    const auto runAll = [&] (Engine& e, std::uint64_t from, std::uint64_t to, std::vector<Output>& outs) {
        Conductor c;
        c.reset (5);
        for (std::uint64_t p = 0; p < to; ++p)
        {
            const Plan plan = c.at (p / 4, static_cast<std::uint32_t> (p % 4), 4, 0.85f, 0b111);
            if (p < from)
                continue;
            const auto& line = lines[(p / 24) % 3];
            const float drive = (p % 7 == 0) ? -0.4f : 0.3f;
            const Output& out = (p % 3 == 0) ? e.pass (line, 16, Role::Unknown, 0.85f, 0.2f, p, plan, 1, drive)
                                             : e.pass (line, 16, Role::Unknown, 0.85f, 0.2f, p, plan, 1);
            outs.push_back (out);
        }
    };
    auto a = engineWith (1234);
    auto b = engineWith (1234);
    std::vector<Output> oa, ob;
    runAll (*a, 0, 72, oa);
    runAll (*b, 0, 36, ob);
    auto copy = std::make_unique<Engine> (*b);
    std::vector<Output> oc (ob);
    runAll (*b, 36, 72, ob);
    runAll (*copy, 36, 72, oc);
    ASSERT_EQ (oa.size(), ob.size());
    unsigned touchedPasses = 0;
    for (std::size_t i = 0; i < oa.size(); ++i)
    {
        EXPECT_TRUE (sameOutput (oa[i], ob[i])) << i;
        EXPECT_TRUE (sameOutput (oa[i], oc[i])) << i;
        touchedPasses += oa[i].touched != 0 ? 1u : 0u;
    }
    EXPECT_GT (touchedPasses, 36u) << "deep conducting rewrites most passes";

    auto other = engineWith (4321);
    std::vector<Output> oo;
    runAll (*other, 0, 72, oo);
    bool differs = false;
    for (std::size_t i = 0; i < oa.size(); ++i)
        differs = differs || ! sameOutput (oa[i], oo[i]);
    EXPECT_TRUE (differs);
}

TEST (ConductEngine, ResetForgetsMotifsAndSeedsItsOwnConductor)
{
    auto e = engineWith (3);
    for (std::uint64_t p = 0; p < 12; ++p)
        e->pass (conducttest::fourOnTheFloor(), 16, Role::Kick, 0.9f, 0.0f, p);
    e->reset (0);
    EXPECT_EQ (e->seed, 0x9E3779B9u);
    EXPECT_EQ (e->conductor.seed, 1u);
    for (const auto& m : e->motifs)
        EXPECT_EQ (m.id, 0);
    EXPECT_EQ (e->nextId, 1);
    EXPECT_EQ (e->patternHash, ~std::uint64_t {});
    EXPECT_EQ (e->phrase, ~std::uint64_t {});
    EXPECT_TRUE (e->freshStart);
    EXPECT_EQ (e->letterMotif, (std::array<std::int8_t, 3> { -1, -1, -1 }));

    e->reset (2);
    EXPECT_EQ (e->conductor.seed, 2u * 0x9E3779B1u + 1u);

    const Engine fresh;
    EXPECT_EQ (fresh.seed, 0x9E3779B9u);
    EXPECT_EQ (fresh.conductor.seed, 1u);
    EXPECT_EQ (fresh.intelligence.role, Role::Unknown);
    EXPECT_EQ (fresh.intelligence.length, 16u);
}

TEST (ConductEngine, OwnConductorMakesPhrasesOfAboutFourBars)
{
    struct Case
    {
        unsigned length;
        std::uint32_t perPhrase;
    };
    for (const Case c : { Case { 16, 4 }, { 8, 8 }, { 1, 16 }, { 0, 16 }, { 3, 16 }, { 5, 13 }, { 12, 5 }, { 40, 4 } })
    {
        auto e = engineWith (9);
        for (std::uint64_t p = 0; p < 40; ++p)
        {
            e->pass (conducttest::fourOnTheFloor(), c.length, Role::Kick, 0.5f, 0.0f, p);
            EXPECT_EQ (e->plan.phraseLength, c.perPhrase) << c.length;
            EXPECT_EQ (e->plan.phrase, p / c.perPhrase) << c.length;
            EXPECT_EQ (e->plan.passInPhrase, p % c.perPhrase) << c.length;
            EXPECT_EQ (e->plan.lead, 0) << c.length;
            EXPECT_FALSE (e->driven);
        }
    }
}

TEST (ConductEngine, PassesWithinOnePhraseReuseTheMotif)
{
    auto e = engineWith (17);
    const auto line = lineOf ({ 0, 4, 6, 8, 12, 14 });
    e->pass (line, 16, Role::Kick, 0.7f, 0.0f, 0, planAt (Letter::A, 5, 0), 0);
    ASSERT_GE (e->current, 0);
    const int slot = e->current;
    const auto id = e->motifs[static_cast<unsigned> (slot)].id;
    const auto uses = e->motifs[static_cast<unsigned> (slot)].uses;
    const auto seedAfterStart = e->seed;
    for (std::uint32_t p = 1; p < 4; ++p)
    {
        e->pass (line, 16, Role::Kick, 0.7f, 0.0f, p, planAt (Letter::A, 5, p), 0);
        EXPECT_EQ (e->current, slot);
        EXPECT_EQ (e->motifs[static_cast<unsigned> (slot)].id, id);
        EXPECT_EQ (e->motifs[static_cast<unsigned> (slot)].uses, uses);
    }
    EXPECT_EQ (e->seed, seedAfterStart) << "gathering an existing motif draws nothing";
}

TEST (ConductEngine, ReturningSectionsRestateAndPrimesVaryTheirLetter)
{
    const auto line = lineOf ({ 0, 3, 4, 8, 10, 12 });
    for (std::uint32_t seed = 1; seed <= 12; ++seed)
    {
        auto e = engineWith (seed);
        Plan a = planAt (Letter::A, 0);
        e->pass (line, 16, Role::Bass, 0.8f, 0.0f, 0, a, 0);
        ASSERT_GE (e->current, 0) << seed;
        const int aSlot = e->current;
        EXPECT_EQ (e->letterMotif[0], aSlot);

        Plan prime = planAt (Letter::A, 1);
        prime.prime = true;
        e->pass (line, 16, Role::Bass, 0.8f, 0.0f, 4, prime, 0);
        EXPECT_TRUE (e->source == Source::Varied || e->source == Source::Restated) << seed;
        EXPECT_EQ (e->primeMotif[0], e->current);
        EXPECT_EQ (e->letterMotif[0], aSlot) << "the plain letter keeps its motif";
        const int primeSlot = e->current;

        // The same sections later in the cycle come back unchanged.
        e->pass (line, 16, Role::Bass, 0.8f, 0.0f, 8, planAt (Letter::A, 2), 0);
        EXPECT_EQ (e->source, Source::Restated);
        EXPECT_EQ (e->current, aSlot);
        prime.phrase = 3;
        e->pass (line, 16, Role::Bass, 0.8f, 0.0f, 12, prime, 0);
        EXPECT_EQ (e->source, Source::Restated);
        EXPECT_EQ (e->current, primeSlot);
    }
}

TEST (ConductEngine, AFreshPhraseMakesTheLeadInventAnew)
{
    const auto line = lineOf ({ 0, 3, 4, 8, 10, 12 });
    for (const bool lead : { true, false })
    {
        auto e = engineWith (8);
        Plan a = planAt (Letter::A, 0);
        a.lead = lead ? 0 : 1;
        e->pass (line, 16, Role::Bass, 0.8f, 0.0f, 0, a, 0);
        ASSERT_GE (e->current, 0);
        const int first = e->current;
        Plan again = a;
        again.phrase = 1;
        again.fresh = true;
        e->pass (line, 16, Role::Bass, 0.8f, 0.0f, 4, again, 0);
        if (lead)
        {
            EXPECT_EQ (e->source, Source::Fresh);
            EXPECT_NE (e->current, first);
            EXPECT_EQ (e->letterMotif[0], e->current);
        }
        else
        {
            EXPECT_EQ (e->source, Source::Restated) << "only the lead invents on a fresh phrase";
            EXPECT_EQ (e->current, first);
        }
    }
}

TEST (ConductEngine, RestatingFavoursThePreviousCycleAndRecentMotifs)
{
    // Three usable motifs outside this cycle's letters; slot 2 was the previous
    // cycle's A, slot 5 is old and slot 6 belongs to another pattern.
    const auto prepare = [] (Engine& e) {
        e.phrase = 40;
        e.patternHash = 9;
        for (const unsigned k : { 1u, 2u, 3u, 5u, 6u })
        {
            e.motifs[k].id = static_cast<std::uint16_t> (k + 1);
            e.motifs[k].count = 1;
            e.motifs[k].hash = k == 6 ? 8 : 9;
            e.motifs[k].lastUsed = k == 5 ? 10 : 39;
            e.motifs[k].uses = 3;
        }
        e.previousMotif[0] = 2;
        e.letterMotif[1] = 3; // in use this cycle: never restated
    };
    unsigned counts[kMotifSlots + 1] {};
    for (std::uint32_t seed = 1; seed <= 600; ++seed)
    {
        auto e = engineWith (seed);
        prepare (*e);
        const int m = e->restateCandidate (0, 1.0f);
        ++counts[m < 0 ? kMotifSlots : static_cast<unsigned> (m)];
    }
    EXPECT_EQ (counts[3], 0u);
    EXPECT_EQ (counts[6], 0u);
    EXPECT_EQ (counts[kMotifSlots], 0u);
    // P(2) = 0.35 + 0.65 * 4 / (4 + 1 + 1 / 5.5): about three quarters.
    EXPECT_GT (counts[2], 600u * 70u / 100u);
    EXPECT_GT (counts[1], counts[5]) << "recent use weighs more";

    auto none = engineWith (1);
    none->phrase = 3;
    EXPECT_EQ (none->restateCandidate (1, 0.5f), -1);
}

TEST (ConductEngine, DevelopedSectionsExtendTheirAMotif)
{
    const auto line = lineOf ({ 0, 2, 4, 7, 8, 12, 14 });
    unsigned developed = 0;
    bool grewByTwo = false;
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        auto e = engineWith (seed);
        e->pass (line, 16, Role::Snare, 0.6f, 0.0f, 0, planAt (Letter::A, 0), 0);
        ASSERT_GE (e->current, 0);
        const Motif a = e->motifs[static_cast<unsigned> (e->current)];
        e->pass (line, 16, Role::Snare, 0.6f, 0.0f, 4, planAt (Letter::B, 1), 0);
        if (e->source != Source::Developed)
            continue;
        ++developed;
        const Motif& b = e->motifs[static_cast<unsigned> (e->current)];
        ASSERT_GT (b.count, a.count) << seed;
        grewByTwo = grewByTwo || b.count == a.count + 2;
        for (unsigned i = 0; i < a.count; ++i)
            EXPECT_EQ (b.mutations[i], a.mutations[i]) << seed;
        for (unsigned i = a.count; i < b.count; ++i)
            EXPECT_TRUE (b.passes[i] == 12 || b.passes[i] == 14) << "developed material comes late";
        EXPECT_EQ (e->letterMotif[1], e->current);
    }
    EXPECT_GT (developed, 5u);
    EXPECT_TRUE (grewByTwo) << "a development may add two rewrites at once";
}

TEST (ConductEngine, VariationsShiftNudgeRefillOrSwap)
{
    const auto line = lineOf ({ 0, 4, 8, 11 });
    const auto base = motifOf ({ { mutation (Kind::Ghost, 4, 6, 40), 10 },
                                 { mutation (Kind::Accent, 8, 8, 120), 12 },
                                 { mutation (Kind::Fill, 11, 14, 60), 8 } });
    unsigned shifted = 0, refilled = 0, swapped = 0, kept = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        auto e = engineWith (seed);
        useMotif (*e, line, Role::Perc, base);
        e->letterMotif[0] = 0;
        e->phrase = 4;
        const int v = e->vary (line, 0, 0.6f, 1, 0.0f);
        ASSERT_GE (v, 0);
        if (v == 0)
        {
            ++kept;
            continue;
        }
        EXPECT_EQ (e->motifs[0].count, 3) << "the base motif is left as it was";
        const Motif& m = e->motifs[static_cast<unsigned> (v)];
        EXPECT_EQ (m.hash, e->patternHash);
        if (m.count == 3 && m.passes[0] == 5 && m.passes[1] == 9 && m.passes[2] == 8)
        {
            // Quarters shifted by one; the ghost may also have moved a step.
            ++shifted;
            EXPECT_EQ (m.mutations[1], base.mutations[1]);
            EXPECT_EQ (m.mutations[2], base.mutations[2]);
            EXPECT_TRUE (m.mutations[0].to == 5 || m.mutations[0].to == 6 || m.mutations[0].to == 7);
        }
        else if (m.count == 3 && m.mutations[0] == base.mutations[0] && m.mutations[1] == base.mutations[1])
        {
            // The end-of-phrase figure was drawn again.
            ++refilled;
            EXPECT_EQ (m.passes[2], 8);
        }
        else
        {
            // One mutation that is not an end-of-phrase figure gave way to a new one.
            ++swapped;
            unsigned fromBase = 0;
            for (unsigned i = 0; i < m.count; ++i)
                for (unsigned k = 0; k < base.count; ++k)
                    fromBase += m.mutations[i] == base.mutations[k] && m.passes[i] == base.passes[k] ? 1u : 0u;
            EXPECT_EQ (fromBase, 2u) << seed;
        }
    }
    EXPECT_GT (shifted, 20u);
    EXPECT_GT (refilled, 10u);
    EXPECT_GT (swapped, 20u);
}

TEST (ConductEngine, TracksThatDoNotFollowTheChangeHoldTheirMotif)
{
    const auto line = lineOf ({ 0, 4, 7, 8, 12 });
    struct Case
    {
        const char* what;
        std::int8_t lead;
        std::uint16_t changers;
        bool held;
    };
    const Case cases[] = {
        { "neither lead nor changer", 0, 0x0001, true },
        { "a changer follows", 0, 0x0002, false },
        { "the lead follows", 1, 0x0000, false },
    };
    for (const auto& c : cases)
    {
        auto e = engineWith (11);
        Plan a = planAt (Letter::A, 0);
        a.lead = c.lead;
        a.changers = c.changers;
        e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 0, a, 1);
        ASSERT_GE (e->current, 0) << c.what;
        const int before = e->current;
        Plan b = planAt (Letter::B, 1);
        b.lead = c.lead;
        b.changers = c.changers;
        e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 4, b, 1);
        EXPECT_EQ (e->source == Source::Held, c.held) << c.what;
        if (c.held)
        {
            EXPECT_EQ (e->current, before) << c.what;
        }
    }

    // After an idle stretch the phrase restarts, so even a holding track chooses again.
    auto e = engineWith (11);
    Plan a = planAt (Letter::A, 0);
    a.lead = 0;
    a.changers = 0;
    e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 0, a, 1);
    e->pass (line, 16, Role::Kick, 0.0f, 0.0f, 1, a, 1);
    Plan b = planAt (Letter::B, 1);
    b.lead = 0;
    b.changers = 0;
    e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 4, b, 1);
    EXPECT_NE (e->source, Source::Held);
}

TEST (ConductEngine, AChangedPatternRetiresItsMotifs)
{
    auto line = lineOf ({ 0, 4, 8, 11, 12 });
    auto e = engineWith (23);
    e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 0, planAt (Letter::A, 0), 0);
    ASSERT_GE (e->current, 0);
    const unsigned slot = static_cast<unsigned> (e->current);
    const auto id = e->motifs[slot].id;

    line[11].velocity = 64;
    e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 1, planAt (Letter::A, 0, 1), 0);
    EXPECT_NE (e->motifs[slot].hash, e->patternHash) << "the old motif no longer fits";
    EXPECT_EQ (e->motifs[slot].id, id) << "it stays stored until the next cycle";

    // A returning A cannot restate it; the next cycle removes it.
    e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 4, planAt (Letter::A, 1, 0), 0);
    EXPECT_NE (e->current, static_cast<int> (slot));
    e->pass (line, 16, Role::Kick, 0.8f, 0.0f, 8, planAt (Letter::A, 2, 0, 2), 0);
    EXPECT_NE (e->motifs[slot].id, id);
}

TEST (ConductEngine, MotifsUnusedForTwentyPhrasesAgeOut)
{
    auto e = engineWith (31);
    e->phrase = 30;
    e->patternHash = 77;
    for (unsigned k = 0; k < 4; ++k)
    {
        e->motifs[k].id = static_cast<std::uint16_t> (k + 1);
        e->motifs[k].hash = 77;
        e->motifs[k].count = 1;
    }
    e->motifs[0].lastUsed = 10; // 10 + 20 == 30: still kept
    e->motifs[1].lastUsed = 9;  // too old
    e->motifs[2].lastUsed = 29;
    e->motifs[3].lastUsed = 29;
    e->motifs[3].hash = 78;     // made for another pattern
    e->ageOut();
    EXPECT_EQ (e->motifs[0].id, 1);
    EXPECT_EQ (e->motifs[1].id, 0);
    EXPECT_EQ (e->motifs[2].id, 3);
    EXPECT_EQ (e->motifs[3].id, 0);
}

TEST (ConductEngine, FullStoreReplacesTheLeastRecentlyUsedFreeSlot)
{
    auto e = engineWith (41);
    e->phrase = 50;
    e->patternHash = 5;
    const std::uint64_t lastUsed[kMotifSlots] = { 5, ~std::uint64_t {}, 3, 3, 1, 2, 7, 8 };
    for (unsigned k = 0; k < kMotifSlots; ++k)
    {
        e->motifs[k].id = static_cast<std::uint16_t> (100 + k);
        e->motifs[k].lastUsed = lastUsed[k];
        e->motifs[k].hash = 5;
    }
    e->current = 4;          // the oldest, but in use
    e->letterMotif[1] = 5;   // the next oldest, but a letter of this cycle
    e->previousMotif[0] = 2; // a previous cycle's pointer does not protect
    e->nextId = 0xFFFF;
    Motif m;
    m.count = 1;
    m.mutations[0] = mutation (Kind::Accent, 0, 0, 110);
    EXPECT_EQ (e->store (m), 2);
    EXPECT_EQ (e->motifs[2].id, 0xFFFF);
    EXPECT_EQ (e->motifs[2].madeAt, 50u);
    EXPECT_EQ (e->motifs[2].lastUsed, 50u);
    EXPECT_EQ (e->motifs[2].uses, 0);
    EXPECT_EQ (e->nextId, 1) << "ids skip 0 on wrap";
    EXPECT_EQ (e->previousMotif[0], 2);
    EXPECT_EQ (e->store (m), 3) << "next the other slot of the tie";
}

// ------------------------------------------------------------------------------------------------
// Rewrite choice

TEST (ConductChoice, DepthAndFillPhraseLimitTheKinds)
{
    const auto line = lineOf ({ 0, 3, 4, 6, 8, 11, 12, 14 });
    struct Case
    {
        const char* what;
        float depth;
        bool fillPhrase;
        std::set<int> allowed;
    };
    const auto k = [] (Kind kind) { return static_cast<int> (kind); };
    const Case cases[] = {
        { "below 0.03 only accents", 0.02f, false, { k (Kind::Accent) } },
        { "fill phrase below 0.35", 0.34f, true, { k (Kind::Accent), k (Kind::Double), k (Kind::Anticipate), k (Kind::Ratchet) } },
        { "fill phrase adds only", 0.9f, true,
          { k (Kind::Accent), k (Kind::Double), k (Kind::Anticipate), k (Kind::Ratchet), k (Kind::Fill) } },
    };
    for (const auto& c : cases)
    {
        std::set<int> seen;
        for (std::uint32_t seed = 1; seed <= 80; ++seed)
        {
            auto e = engineWith (seed);
            e->intelligence = analyse (line, 16, Role::Hat);
            Motif motif;
            std::uint16_t claimed = 0;
            e->choose (line, c.depth, 1, 0.0f, 6, c.fillPhrase, motif, claimed, -1);
            for (unsigned i = 0; i < motif.count; ++i)
                seen.insert (k (motif.mutations[i].kind));
        }
        for (int kind : seen)
            EXPECT_TRUE (c.allowed.count (kind)) << c.what << ": " << kindName (static_cast<Kind> (kind));
        EXPECT_GT (seen.size(), 0u) << c.what;
    }
}

TEST (ConductChoice, NothingToDrawLeavesTheMotifAndTheGeneratorAlone)
{
    const auto line = lineOf ({ 0, 4, 8, 12 });
    struct Case
    {
        const char* what;
        Line line;
        int count;
        unsigned existing;
    };
    const Case cases[] = {
        { "count 0", line, 0, 0 },
        { "negative count", line, -3, 0 },
        { "empty pattern", Line {}, 4, 0 },
        { "full motif", line, 3, 6 },
    };
    for (const auto& c : cases)
    {
        auto e = engineWith (12);
        e->intelligence = analyse (c.line, 16, Role::Kick);
        Motif motif;
        for (unsigned i = 0; i < c.existing; ++i)
            motif.mutations[motif.count++] = mutation (Kind::Accent, 0, 0, 100);
        const Motif before = motif;
        std::uint16_t claimed = 0;
        const auto seed = e->seed;
        e->choose (c.line, 0.8f, 1, 0.0f, c.count, false, motif, claimed, -1);
        EXPECT_EQ (motif.count, before.count) << c.what;
        EXPECT_EQ (motif.mutations, before.mutations) << c.what;
        EXPECT_EQ (claimed, 0) << c.what;
        EXPECT_EQ (e->seed, seed) << c.what;
        EXPECT_EQ (e->kindFatigue, (std::array<float, kKinds> {})) << c.what;
    }
}

TEST (ConductChoice, ClaimedStepsOnlyLendTheirSoundToEmptyNeighbours)
{
    // Step 4 was omitted earlier in the motif: it can no longer be accented,
    // displaced, pushed or ratcheted, but may still seed an added hit beside it.
    const auto line = lineOf ({ 4 });
    std::set<int> kinds;
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        auto e = engineWith (seed);
        e->intelligence = analyse (line, 16, Role::Perc);
        Motif motif;
        std::uint16_t claimed = 1u << 4;
        e->choose (line, 0.6f, 1, 0.0f, 1, false, motif, claimed, -1);
        ASSERT_EQ (motif.count, 1) << seed;
        const auto& m = motif.mutations[0];
        EXPECT_TRUE (addsHit (m.kind)) << kindName (m.kind);
        EXPECT_EQ (m.from, 4);
        EXPECT_NE (m.to, 4);
        EXPECT_TRUE ((claimed >> m.to) & 1);
        kinds.insert (static_cast<int> (m.kind));
    }
    EXPECT_TRUE (kinds.count (static_cast<int> (Kind::Ghost)));
}

TEST (ConductChoice, AnchoredKickDownbeatIsNotOmittedBelowDepthSevenTenths)
{
    // The second line's downbeat is protected but mostly body, not anchor: only
    // the protection keeps it from being omitted.
    const Line lines[] = { lineOf ({ 0, 4, 8, 12 }), lineOf ({ 0, 3, 6, 11 }) };
    ASSERT_TRUE (analyse (lines[1], 16, Role::Kick).downbeat);
    ASSERT_GT (analyse (lines[1], 16, Role::Kick).steps[0].body, 0.5f);
    for (const auto& line : lines)
        for (const float depth : { 0.3f, 0.5f, 0.69f })
            for (std::uint32_t seed = 1; seed <= 60; ++seed)
            {
                auto e = engineWith (seed);
                e->intelligence = analyse (line, 16, Role::Kick);
                ASSERT_TRUE (e->intelligence.downbeat);
                for (const int sign : { 1, -1 })
                {
                    Motif motif;
                    std::uint16_t claimed = 0;
                    e->choose (line, depth, sign, 0.0f, 6, false, motif, claimed, -1);
                    for (unsigned i = 0; i < motif.count; ++i)
                    {
                        EXPECT_FALSE (motif.mutations[i].kind == Kind::Omit && motif.mutations[i].from == 0)
                            << depth << " " << seed;
                    }
                }
            }
}

TEST (ConductChoice, DirectionEnergyAndDriveBiasTheChoice)
{
    const auto line = lineOf ({ 0, 2, 4, 6, 8, 11, 12 });
    struct Bias
    {
        int sign;
        float energy;
        bool driven;
        float drive;
    };
    struct Counts
    {
        unsigned adds = 0, omits = 0, neutral = 0; // neutral: kinds no bias touches
    };
    const auto count = [&] (Bias b) {
        Counts c;
        for (std::uint32_t seed = 1; seed <= 400; ++seed)
        {
            auto e = engineWith (seed);
            e->intelligence = analyse (line, 16, Role::Perc);
            e->driven = b.driven;
            e->drive = b.drive;
            Motif motif;
            std::uint16_t claimed = 0;
            e->choose (line, 0.6f, b.sign, b.energy, 1, false, motif, claimed, -1);
            if (motif.count == 0)
                continue;
            const Kind k = motif.mutations[0].kind;
            c.adds += addsHit (k) ? 1u : 0u;
            c.omits += k == Kind::Omit ? 1u : 0u;
            c.neutral += (k == Kind::Displace || k == Kind::Push || k == Kind::Cluster) ? 1u : 0u;
        }
        return c;
    };
    const auto up = count ({ 1, 0.0f, false, 0.0f });
    const auto thin = count ({ -1, 0.0f, false, 0.0f });
    EXPECT_GT (up.adds, thin.adds);
    EXPECT_LT (up.omits, thin.omits);
    const auto energetic = count ({ 1, 1.0f, false, 0.0f });
    const auto calm = count ({ 1, -1.0f, false, 0.0f });
    EXPECT_GT (energetic.adds, calm.adds + 20);
    const auto pushing = count ({ 1, 0.0f, true, 0.8f });
    const auto pulling = count ({ -1, 0.0f, true, -0.8f });
    EXPECT_GT (pushing.adds, pulling.adds + 40);
    EXPECT_LT (pushing.omits + 40, pulling.omits);
    // The same direction pulled harder weighs omissions up against the kinds
    // the drive leaves alone: (1.8 / 1.2)^1.5, about 1.8 times.
    const auto gently = count ({ -1, 0.0f, true, -0.2f });
    ASSERT_GT (pulling.neutral, 0u);
    ASSERT_GT (gently.neutral, 0u);
    EXPECT_GT (static_cast<float> (pulling.omits) / static_cast<float> (pulling.neutral),
               1.3f * static_cast<float> (gently.omits) / static_cast<float> (gently.neutral));
}

TEST (ConductChoice, DrawnParametersStayInTheirRanges)
{
    const auto line = lineOf ({ 0, 2, 3, 5, 8, 10, 11, 13, 14 }, 127);
    unsigned ratchetsAbove3 = 0;
    for (const float depth : { 0.5f, 0.95f })
        for (std::uint32_t seed = 1; seed <= 150; ++seed)
        {
            auto e = engineWith (seed);
            e->intelligence = analyse (line, 16, Role::Perc);
            Motif motif;
            std::uint16_t claimed = 0;
            const bool fillPhrase = seed % 2 == 0;
            e->choose (line, depth, seed % 3 == 0 ? -1 : 1, 0.5f, 6, fillPhrase, motif, claimed,
                       seed % 5 == 0 ? -2 : -1);
            for (unsigned i = 0; i < motif.count; ++i)
            {
                const auto& m = motif.mutations[i];
                const auto passes = motif.passes[i];
                EXPECT_FLOAT_EQ (m.depth, depth);
                EXPECT_EQ (m.reserved, (std::array<std::uint8_t, 5> { 0, 1, 0, 0, 0 }));
                if (seed % 5 == 0)
                {
                    EXPECT_TRUE (passes == 12 || passes == 14);
                }
                else if (fillPhrase || m.kind == Kind::Fill)
                {
                    EXPECT_EQ (passes, 8);
                }
                else if (m.kind == Kind::Ratchet)
                {
                    EXPECT_TRUE (passes == 8 || passes == 10);
                }
                else
                {
                    EXPECT_TRUE (passes == 15 || passes == 10 || passes == 14 || passes == 12);
                }
                switch (m.kind)
                {
                    case Kind::Accent: EXPECT_GE (m.velocity, 88); break;   // 127 * 0.7
                    case Kind::Ghost: EXPECT_TRUE (m.velocity >= 38 && m.velocity <= 63); break;
                    case Kind::Double: EXPECT_TRUE (m.velocity >= 69 && m.velocity <= 101); break;
                    case Kind::Anticipate: EXPECT_TRUE (m.velocity >= 76 && m.velocity <= 114); break;
                    case Kind::Fill: EXPECT_TRUE (m.velocity >= 57 && m.velocity <= 114); break;
                    case Kind::Push: EXPECT_TRUE (m.micro >= 14 && m.micro <= 29); break;
                    case Kind::Ratchet:
                        EXPECT_GE (m.ratchet, 2);
                        EXPECT_LE (m.ratchet, depth > 0.7f ? 4 : 3);
                        ratchetsAbove3 += m.ratchet > 3 ? 1u : 0u;
                        break;
                    case Kind::Cluster: EXPECT_TRUE (m.shift == -1 || m.shift == 1); break;
                    default: EXPECT_EQ (m.velocity, 0); break;
                }
                if (m.kind != Kind::Ratchet)
                {
                    EXPECT_EQ (m.ratchet, 1);
                }
            }
            // Every mutation claimed its target, and its source unless it adds a hit.
            for (unsigned i = 0; i < motif.count; ++i)
            {
                const auto& m = motif.mutations[i];
                EXPECT_TRUE ((claimed >> m.to) & 1);
                if (! addsHit (m.kind))
                {
                    EXPECT_TRUE ((claimed >> m.from) & 1);
                }
            }
        }
    EXPECT_GT (ratchetsAbove3, 0u);
}

TEST (ConductChoice, FatigueSpreadsChoicesOverKindsAndSteps)
{
    const auto line = lineOf ({ 0, 4, 8, 12 });
    auto e = engineWith (77);
    e->intelligence = analyse (line, 16, Role::Kick);
    Motif motif;
    std::uint16_t claimed = 0;
    e->choose (line, 0.5f, 1, 0.0f, 3, false, motif, claimed, -1);
    float kinds = 0.0f;
    float steps = 0.0f;
    for (float f : e->kindFatigue)
        kinds += f;
    for (float f : e->stepFatigue)
        steps += f;
    EXPECT_EQ (kinds, static_cast<float> (motif.count));
    EXPECT_EQ (steps, static_cast<float> (motif.count));
    EXPECT_EQ (e->kindFatigue[static_cast<unsigned> (motif.mutations[0].kind)] >= 1.0f, true);
}

TEST (ConductChoice, BarsForDrawsTheQuarterMasks)
{
    auto e = engineWith (5);
    std::set<int> plain, ratchet;
    for (int i = 0; i < 400; ++i)
    {
        EXPECT_EQ (e->barsFor (Kind::Ghost, true), 8);
        EXPECT_EQ (e->barsFor (Kind::Fill, false), 8);
        ratchet.insert (e->barsFor (Kind::Ratchet, false));
        plain.insert (e->barsFor (Kind::Omit, false));
    }
    EXPECT_EQ (ratchet, (std::set<int> { 8, 10 }));
    EXPECT_EQ (plain, (std::set<int> { 10, 12, 14, 15 }));
}

// ------------------------------------------------------------------------------------------------
// Rewrites per pass

TEST (ConductRewrites, FitsGuardsEveryRewrite)
{
    auto e = engineWith (1);
    const auto line = lineOf ({ 0, 4, 8, 12 });
    e->intelligence = analyse (line, 12, Role::Kick); // steps 12..15 are outside the loop
    struct Case
    {
        const char* what;
        Mutation m;
        std::uint16_t claimed;
        bool fits;
    };
    const Case cases[] = {
        { "empty slot", mutation (Kind::None, 0, 0), 0, false },
        { "unknown kind", mutation (static_cast<Kind> (11), 0, 0), 0, false },
        { "accent on a hit", mutation (Kind::Accent, 4, 4, 120), 0, true },
        { "accent on an empty step", mutation (Kind::Accent, 5, 5, 120), 0, false },
        { "ghost into an empty step", mutation (Kind::Ghost, 4, 5, 40), 0, true },
        { "ghost onto a hit", mutation (Kind::Ghost, 4, 8, 40), 0, false },
        { "ghost from a claimed source", mutation (Kind::Ghost, 4, 5, 40), 1u << 4, true },
        { "ghost onto a claimed target", mutation (Kind::Ghost, 4, 5, 40), 1u << 5, false },
        { "displace from a claimed source", mutation (Kind::Displace, 4, 5), 1u << 4, false },
        { "displace onto a hit", mutation (Kind::Displace, 4, 8), 0, false },
        { "omit of a claimed step", mutation (Kind::Omit, 4, 4), 1u << 4, false },
        { "fill from an empty step", mutation (Kind::Fill, 6, 7, 50), 0, true },
        { "target beyond the loop", mutation (Kind::Ghost, 8, 13, 40), 0, false },
        { "source beyond the loop", mutation (Kind::Accent, 12, 12, 40), 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (e->fits (line, c.m, c.claimed), c.fits) << c.what;
}

TEST (ConductRewrites, AddTakesTheFirstFreeSlotAndClaimsItsSteps)
{
    auto e = engineWith (1);
    EXPECT_TRUE (e->add (mutation (Kind::Ghost, 4, 5, 40)));
    EXPECT_EQ (e->used, 1u << 5);
    EXPECT_TRUE (e->add (mutation (Kind::Displace, 8, 9)));
    EXPECT_EQ (e->used, (1u << 5) | (1u << 8) | (1u << 9));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (e->add (mutation (Kind::Accent, 0, 0, 100)));
    EXPECT_FALSE (e->add (mutation (Kind::Accent, 12, 12, 100)));
    EXPECT_EQ (e->liveCount(), 8u);
}

TEST (ConductRewrites, LastPassFiguresLeadOnlyIntoADifferentSection)
{
    const auto line = lineOf ({ 0, 4, 8, 12 });
    const auto motif = motifOf ({ { mutation (Kind::Ghost, 12, 14, 40), 8 }, { mutation (Kind::Accent, 4, 4, 120), 15 } });
    for (const bool nextDiffers : { false, true })
        for (std::uint32_t pass = 0; pass < 4; ++pass)
        {
            auto e = engineWith (1);
            useMotif (*e, line, Role::Kick, motif);
            Plan p = planAt (Letter::A, 0, pass);
            p.nextDiffers = nextDiffers;
            e->gather (line, p, 0.5f);
            const bool ghost = kindsIn (*e).count (static_cast<int> (Kind::Ghost)) > 0;
            EXPECT_EQ (ghost, nextDiffers && pass == 3) << nextDiffers << " " << pass;
            EXPECT_EQ (kindsIn (*e).count (static_cast<int> (Kind::Accent)), 1u);
        }
}

TEST (ConductRewrites, BudgetLimitsTheRewritesOfOnePass)
{
    const auto line = lineOf ({ 0, 4, 8, 12 });
    const auto motif = motifOf ({ { mutation (Kind::Ghost, 0, 2, 40), 15 },
                                  { mutation (Kind::Ghost, 4, 6, 40), 15 },
                                  { mutation (Kind::Double, 8, 9, 60), 15 },
                                  { mutation (Kind::Accent, 12, 12, 120), 15 },
                                  { mutation (Kind::Ghost, 12, 14, 40), 15 },
                                  { mutation (Kind::Ghost, 8, 10, 40), 15 } });
    struct Case
    {
        float depth;
        unsigned added; // non-accent rewrites
    };
    for (const Case c : { Case { 0.1f, 2 }, { 0.2f, 3 }, { 0.45f, 5 } })
    {
        auto e = engineWith (1);
        useMotif (*e, line, Role::Kick, motif);
        e->gather (line, planAt (Letter::A, 0, 1), c.depth);
        const auto kinds = kindsIn (*e);
        EXPECT_EQ (kinds.count (static_cast<int> (Kind::Accent)), 1u) << c.depth;
        EXPECT_EQ (kinds.size() - 1, c.added) << c.depth;
    }

    // A cluster costs two for every loose hit it may move.
    const auto clustered = lineOf ({ 0, 4, 5, 6, 8, 12 });
    for (const float depth : { 0.5f, 0.6f }) // budgets 5 and 6
    {
        auto f = engineWith (1);
        Mutation cluster = mutation (Kind::Cluster, 4, 4);
        cluster.shift = 1;
        useMotif (*f, clustered, Role::Perc, motifOf ({ { cluster, 15 }, { mutation (Kind::Ghost, 12, 14, 40), 15 } }));
        for (const unsigned s : { 4u, 5u, 6u })
            f->intelligence.steps[s].anchor = 0.2f;
        f->gather (clustered, planAt (Letter::A, 0, 1), depth);
        const auto kinds = kindsIn (*f);
        EXPECT_EQ (kinds.count (static_cast<int> (Kind::Cluster)), depth > 0.55f ? 1u : 0u) << depth;
        EXPECT_EQ (kinds.count (static_cast<int> (Kind::Ghost)), depth > 0.55f ? 0u : 1u) << depth;
    }

    // A displacement costs two.
    const auto displacing = motifOf ({ { mutation (Kind::Displace, 4, 5), 15 }, { mutation (Kind::Displace, 8, 9), 15 } });
    auto e = engineWith (1);
    useMotif (*e, line, Role::Kick, displacing);
    e->gather (line, planAt (Letter::A, 0, 1), 0.35f); // budget 4
    EXPECT_EQ (e->liveCount(), 2u);
    e->gather (line, planAt (Letter::A, 0, 1), 0.3f); // budget 3
    EXPECT_EQ (e->liveCount(), 1u);
}

TEST (ConductRewrites, DepthGatesAndTheProtectedDownbeat)
{
    const auto line = lineOf ({ 0, 4, 8, 12 });
    struct Case
    {
        const char* what;
        Mutation m;
        float depth;
        std::uint32_t pass;
        bool applies;
    };
    const Case cases[] = {
        { "ghost below its gate", mutation (Kind::Ghost, 4, 5, 40), 0.02f, 1, false },
        { "ghost at its gate", mutation (Kind::Ghost, 4, 5, 40), 0.03f, 1, true },
        { "omit below its gate", mutation (Kind::Omit, 4, 4), 0.19f, 1, false },
        { "ratchet below 0.4 on a kick", mutation (Kind::Ratchet, 4, 4, 0, 2), 0.3f, 1, false },
        { "cluster below 0.5", mutation (Kind::Cluster, 4, 4), 0.45f, 1, false },
        { "downbeat omit in the first quarter", mutation (Kind::Omit, 0, 0), 0.95f, 0, false },
        { "protected downbeat omit below 0.9", mutation (Kind::Omit, 0, 0), 0.85f, 2, false },
        { "protected downbeat omit at 0.95", mutation (Kind::Omit, 0, 0), 0.95f, 2, true },
        { "downbeat push below 0.9", mutation (Kind::Push, 0, 0), 0.6f, 3, false },
        { "downbeat accent is fine", mutation (Kind::Accent, 0, 0, 120), 0.0f, 0, true },
    };
    for (const auto& c : cases)
    {
        auto e = engineWith (1);
        useMotif (*e, line, Role::Kick, motifOf ({ { c.m, 15 } }));
        e->gather (line, planAt (Letter::A, 0, c.pass), c.depth);
        EXPECT_EQ (e->liveCount(), c.applies ? 1u : 0u) << c.what;
    }
}

TEST (ConductRewrites, SecondMutationOnTheSameTargetIsSkipped)
{
    const auto line = lineOf ({ 0, 4, 8, 12 });
    auto e = engineWith (1);
    useMotif (*e, line, Role::Kick,
              motifOf ({ { mutation (Kind::Ghost, 4, 6, 40), 15 }, { mutation (Kind::Double, 8, 6, 60), 15 } }));
    e->gather (line, planAt (Letter::A, 0, 1), 0.6f);
    ASSERT_EQ (e->liveCount(), 1u);
    EXPECT_EQ (e->slots[0].kind, Kind::Ghost);
    e->build (line);
    EXPECT_EQ (e->output.touched, 1u << 6);
    EXPECT_EQ (e->output.steps[6].velocity, 40);
}

TEST (ConductRewrites, TurnaroundStylesAtTheEndOfTheForm)
{
    struct Case
    {
        const char* what;
        Line line;
        Role role;
        float depth;
        std::uint8_t variant;
        std::int8_t lead;
        bool driven;
        float drive;
        std::vector<Mutation> expected;
    };
    auto accent = [] (unsigned s, unsigned v) { return mutation (Kind::Accent, s, s, v); };
    const auto kick = lineOf ({ 0, 4, 8, 12 }, 100);
    const auto hats = lineOf ({ 0, 2, 4, 6, 8, 10, 12, 14 }, 90);
    const auto sparse = lineOf ({ 0, 6, 8, 11 }, 80);
    const Case cases[] = {
        { "shallow: accent and a ghost at the end", kick, Role::Kick, 0.1f, 0, -1, false, 0.0f,
          { accent (12, 122), mutation (Kind::Ghost, 12, 15, 40) } },
        { "kick that does not lead: accent and pickup", kick, Role::Kick, 0.5f, 0, 3, false, 0.0f,
          { accent (12, 122), mutation (Kind::Anticipate, 0, 15, 75) } },
        { "thinning drive drops from the end", lineOf ({ 0, 2, 4, 8, 12 }), Role::Kick, 0.2f, 2, -1, true, -0.5f,
          { mutation (Kind::Omit, 12, 12), mutation (Kind::Omit, 8, 8), mutation (Kind::Omit, 4, 4) } },
        { "hat rolls the last two hits", hats, Role::Hat, 0.6f, 0, -1, false, 0.0f,
          { mutation (Kind::Ratchet, 14, 14, 0, 3), mutation (Kind::Ratchet, 12, 12, 0, 2) } },
        { "variant 1 on a hat is the pickup style", hats, Role::Hat, 0.6f, 1, -1, false, 0.0f,
          { accent (14, 112), mutation (Kind::Anticipate, 0, 15, 67) } },
        { "sparse lead fills the last quarter", sparse, Role::Kick, 0.6f, 0, 0, false, 0.0f,
          { mutation (Kind::Fill, 11, 12, 46), mutation (Kind::Fill, 11, 13, 56), mutation (Kind::Fill, 11, 14, 66),
            mutation (Kind::Fill, 11, 15, 76) } },
        { "deep kick keeps variant 1: drop out", kick, Role::Kick, 0.5f, 1, 0, false, 0.0f,
          { mutation (Kind::Omit, 12, 12), mutation (Kind::Omit, 8, 8), mutation (Kind::Omit, 4, 4) } },
        { "pushing drive turns a drop out into a fill", sparse, Role::Bass, 0.5f, 1, 0, true, 0.5f,
          { mutation (Kind::Fill, 11, 12, 46), mutation (Kind::Fill, 11, 13, 56), mutation (Kind::Fill, 11, 14, 66),
            mutation (Kind::Fill, 11, 15, 76) } },
    };
    for (const auto& c : cases)
    {
        auto e = engineWith (1);
        e->intelligence = analyse (c.line, 16, c.role);
        e->driven = c.driven;
        e->drive = c.drive;
        e->track = 0;
        Plan p = planAt (Letter::B, 3, 3);
        p.lastSection = true;
        p.variant = c.variant;
        p.lead = c.lead;
        e->gather (c.line, p, c.depth);
        std::vector<Mutation> got;
        for (const auto& s : e->slots)
            if (s.kind != Kind::None)
                got.push_back (s);
        ASSERT_EQ (got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].kind, c.expected[i].kind) << c.what << " " << i;
            EXPECT_EQ (got[i].from, c.expected[i].from) << c.what << " " << i;
            EXPECT_EQ (got[i].to, c.expected[i].to) << c.what << " " << i;
            // A swelling fill's velocities are products of decimal fractions: allow
            // the truncation to land one below.
            EXPECT_NEAR (got[i].velocity, c.expected[i].velocity, got[i].kind == Kind::Fill ? 1 : 0) << c.what << " " << i;
            EXPECT_EQ (got[i].ratchet, c.expected[i].ratchet) << c.what << " " << i;
            EXPECT_EQ (got[i].depth, 0.0f);
        }
    }
}

TEST (ConductRewrites, MovesRewriteByRoleAndHeldTracksAreLeftOut)
{
    const auto line = lineOf ({ 0, 2, 4, 8, 10, 12, 14 }, 110);
    struct Case
    {
        const char* what;
        Move move;
        Role role;
        std::uint16_t held;
        std::uint16_t touched;
        std::uint16_t silenced; // touched steps that no longer sound
    };
    const Case cases[] = {
        { "hollow empties a kick's second half", Move::Hollow, Role::Kick, 0, 0x5500, 0x5500 },
        { "hollow leaves a hat alone", Move::Hollow, Role::Hat, 0, 0, 0 },
        { "scatter accents the one", Move::Scatter, Role::Hat, 0, 0x0001, 0 },
        { "turn accents a bass's one", Move::Turn, Role::Bass, 0, 0x0001, 0 },
        { "turn leaves a snare alone", Move::Turn, Role::Snare, 0, 0, 0 },
        { "a held track takes no move", Move::Hollow, Role::Kick, 1u << 2, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto e = engineWith (1);
        Plan p = planAt (Letter::A, 0, 1);
        p.move = c.move;
        p.held = c.held;
        // Depth 0 would idle the pass without a move.
        const Output& out = e->pass (line, 16, c.role, 0.0f, 0.0f, 1, p, 2);
        EXPECT_EQ (out.touched, c.touched) << c.what;
        std::uint16_t silent = 0;
        for (unsigned s = 0; s < 16; ++s)
            if (((out.touched >> s) & 1) && out.steps[s].hit == 0)
                silent = static_cast<std::uint16_t> (silent | (1u << s));
        EXPECT_EQ (silent, c.silenced) << c.what;
        if (c.move == Move::Scatter || (c.move == Move::Turn && c.touched))
        {
            EXPECT_EQ (out.steps[0].velocity, 127) << c.what;
        }
    }
}

TEST (ConductRewrites, BuildAppliesEachKindToItsSteps)
{
    auto line = lineOf ({ 0, 4, 5, 8, 12 }, 90);
    line[8].ratchet = 3;
    auto e = engineWith (1);
    e->intelligence = analyse (line, 16, Role::Perc);
    Mutation push = mutation (Kind::Push, 12, 12);
    push.micro = 20;
    Mutation cluster = mutation (Kind::Cluster, 4, 4);
    cluster.shift = 1;
    e->slots[0] = mutation (Kind::Accent, 0, 0, 120);
    e->slots[1] = mutation (Kind::Ghost, 0, 2, 30);
    e->slots[2] = mutation (Kind::Displace, 8, 9);
    e->slots[3] = push;
    e->slots[4] = mutation (Kind::Ratchet, 12, 12, 0, 4);
    e->slots[5] = mutation (Kind::Omit, 0, 0);
    e->slots[6] = cluster;
    // Make step 4 and 5 loose so the cluster moves them.
    e->intelligence.steps[4].anchor = 0.2f;
    e->intelligence.steps[5].anchor = 0.2f;
    e->build (line);
    const auto& o = e->output;
    EXPECT_EQ (o.steps[0], (OutStep { 0, 120, 1, 0, 0xFF, 0 })) << "accent, then omit";
    EXPECT_EQ (o.steps[2], (OutStep { 1, 30, 1, 0, 0, 0 }));
    EXPECT_EQ (o.steps[8], (OutStep { 0, 90, 3, 0, 0xFF, 0 }));
    EXPECT_EQ (o.steps[9], (OutStep { 1, 90, 3, 0, 8, 0 })) << "a displaced hit keeps its velocity and ratchet";
    EXPECT_EQ (o.steps[12], (OutStep { 1, 90, 4, 20, 0xFF, 1 }));
    // Cluster: 5 moves to the empty 6; 4 cannot move onto 5 (it sounds in the pattern).
    EXPECT_EQ (o.steps[5], (OutStep { 0, 90, 1, 0, 0xFF, 0 }));
    EXPECT_EQ (o.steps[6], (OutStep { 1, 90, 1, 0, 5, 0 }));
    EXPECT_EQ (o.touched, (1u << 0) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 8) | (1u << 9) | (1u << 12));

    // A step an earlier slot already rewrote stays where it is.
    const auto pair = lineOf ({ 4, 5 }, 90);
    auto f = engineWith (1);
    f->intelligence = analyse (pair, 16, Role::Perc);
    f->intelligence.steps[4].anchor = 0.2f;
    f->intelligence.steps[5].anchor = 0.2f;
    f->slots[0] = mutation (Kind::Accent, 5, 5, 120);
    f->slots[1] = cluster;
    f->build (pair);
    EXPECT_EQ (f->output.touched, 1u << 5);
    EXPECT_EQ (f->output.steps[5], (OutStep { 1, 120, 1, 0, 0xFF, 0 }));
}

TEST (ConductRewrites, OutputsOnlyAddHitsOnEmptyStepsAndSpareTheProtectedDownbeat)
{
    const Line lines[] = {
        lineOf ({ 0, 4, 8, 12 }),
        lineOf ({ 0, 3, 6, 8, 11, 14 }, 96),
        lineOf ({ 0, 2, 4, 5, 6, 8, 10, 12, 13, 14 }, 70),
        lineOf ({ 0, 7, 10 }),
        lineOf ({ 1, 5, 9 }, 50),
    };
    const Role roles[] = { Role::Kick, Role::Bass, Role::Hat, Role::Perc, Role::Unknown };
    const unsigned lengths[] = { 16, 12, 16, 11, 10 };
    unsigned rewritten = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed)
        for (unsigned v = 0; v < 5; ++v)
            for (const float depth : { 0.25f, 0.6f, 0.85f, -0.7f, 1.0f })
            {
                auto e = engineWith (seed * 97 + v);
                Conductor c;
                c.reset (seed);
                const unsigned l = lengths[v];
                Line line = lines[v];
                for (unsigned s = l; s < 16; ++s)
                    line[s] = Event {};
                const auto analysis = analyse (line, l, roles[v]);
                for (std::uint64_t p = 0; p < 40; ++p)
                {
                    Plan plan = c.at (p / 4, static_cast<std::uint32_t> (p % 4), 4, std::fabs (depth), 0b11);
                    if (p % 13 == 12)
                        plan.move = static_cast<Move> (1 + (p / 13) % 5);
                    const bool drivenPass = p % 5 == 0;
                    const Output& out = drivenPass
                                            ? e->pass (line, l, roles[v], std::fabs (depth), 0.3f, p, plan, 1, depth < 0 ? -0.6f : 0.6f)
                                            : e->pass (line, l, roles[v], depth, -0.3f, p, plan, 1);
                    EXPECT_EQ (out.touched >> l, 0u) << "only steps inside the loop";
                    EXPECT_LE (e->liveCount(), kRewriteSlots);
                    bool cluster = false;
                    for (const auto& s : e->slots)
                        cluster = cluster || s.kind == Kind::Cluster;
                    for (unsigned s = 0; s < l; ++s)
                    {
                        if (((out.touched >> s) & 1) == 0)
                            continue;
                        const auto& o = out.steps[s];
                        EXPECT_GE (o.ratchet, 1);
                        EXPECT_TRUE (o.velocity <= 127);
                        if (o.pushed)
                        {
                            EXPECT_TRUE (o.micro >= 14 && o.micro <= 29);
                        }
                        if (o.origin != 0xFF)
                        {
                            EXPECT_EQ (o.hit, 1);
                            EXPECT_EQ (line[s].hit, 0) << "added hits land on empty steps";
                            ASSERT_LT (o.origin, l);
                            EXPECT_EQ (line[o.origin].hit, 1) << "and take the sound of a sounding step";
                        }
                        else if (o.hit == 1)
                        {
                            EXPECT_EQ (line[s].hit, 1) << "no hit appears without a source";
                        }
                    }
                    if (analysis.downbeat && std::fabs (depth) < 0.9f && plan.move == Move::None && ! cluster
                        && ((out.touched & 1) != 0))
                    {
                        EXPECT_EQ (out.steps[0].hit, 1) << "the protected downbeat keeps sounding";
                    }
                    rewritten += out.touched != 0 ? 1u : 0u;

                    // Building again from the same slots gives the same output.
                    const Output copy = out;
                    e->build (line);
                    EXPECT_TRUE (sameOutput (copy, e->output));
                }
            }
    EXPECT_GT (rewritten, 1000u);
}

TEST (ConductEngine, PassesDoNotAllocate)
{
    const Line lines[] = { lineOf ({ 0, 4, 8, 12 }), lineOf ({ 0, 3, 6, 8, 11, 14 }), lineOf ({ 2, 5, 10, 13 }, 55) };
    auto e = engineWith (99);
    auto own = engineWith (98);
    Conductor c;
    c.reset (4);
    // Warm up once so every path has run.
    for (std::uint64_t p = 0; p < 8; ++p)
        e->pass (lines[0], 16, Role::Kick, 0.9f, 0.0f, p, c.at (p / 4, static_cast<std::uint32_t> (p % 4), 4, 0.9f, 3), 0);

    const auto before = kavrotest::allocations();
    for (std::uint64_t p = 8; p < 400; ++p)
    {
        Plan plan = c.at (p / 4, static_cast<std::uint32_t> (p % 4), 4, 0.9f, 3);
        if (p % 17 == 0)
            plan.move = static_cast<Move> (1 + p % 5);
        const auto& line = lines[(p / 30) % 3];
        e->pass (line, 16, Role::Unknown, 0.9f, 0.5f, p, plan, p % 2);
        e->pass (line, 12, Role::Unknown, 0.4f, -0.5f, p, plan, 0, -0.8f);
        own->pass (line, 16, Role::Snare, -0.7f, 0.0f, p);
    }
    EXPECT_EQ (kavrotest::allocations(), before);
}
} // namespace
