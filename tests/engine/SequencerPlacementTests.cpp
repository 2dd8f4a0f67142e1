// Placing a sounding step: ratchet hits with their spacing, fall and tail,
// lock releases and open notes, note cycles that walk, energy leans and rolls,
// prepared-key ratchets, the held bar transposition, groove and gravity on the
// global sixteenth, flow slides and per-note salts.

#include "SequencerTestSupport.h"

#include "engine/Gravity.h"
#include "engine/Prepared.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using seqtest::kStep;
using seqtest::kTick;
using seqtest::Rig;
using Pending = engine::Sequencer::Pending;

// Schedules ticks 0..last for all tracks from a fresh start.
void scheduleThrough (Rig& rig, std::uint64_t last)
{
    rig.seq.start();
    for (std::uint64_t tick = 0; tick <= last; ++tick)
        rig.seq.scheduleStep (tick, tick * kTick, rig.tracks(), -1);
}

TEST (SequencerPlacement, RatchetTailDecidesHowManyHitsPlay)
{
    struct Case
    {
        const char* what;
        engine::condition::Condition tail;
        std::uint8_t from;
        std::size_t hits;
    };
    const Case cases[] = {
        { "no tail", { 0, 50, 4, 4 }, 2, 3 },
        { "failing tail from hit 2", { engine::condition::play, 50, 2, 2 }, 2, 1 },
        { "failing tail from hit 3", { engine::condition::play, 50, 2, 2 }, 3, 2 },
        { "failing tail from hit 1", { engine::condition::play, 50, 2, 2 }, 1, 1 },
        { "passing tail", { engine::condition::play, 50, 2, 1 }, 2, 3 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& s = rig.step (0, 0);
        s.trig = 1;
        s.ratchet = 3;
        s.rtail = c.tail;
        s.rfrom = c.from;
        scheduleThrough (rig, 0);
        EXPECT_EQ (rig.queued (0).size(), c.hits) << c.what;
    }

    // A ONCE tail plays its hits on the first pass only.
    Rig rig;
    auto& s = rig.step (0, 0);
    s.trig = 1;
    s.ratchet = 4;
    s.rtail = { engine::condition::once, 50, 4, 4 };
    s.rfrom = 3;
    scheduleThrough (rig, 0);
    EXPECT_EQ (rig.queued (0).size(), 4u);
    EXPECT_EQ (rig.seq.once[0][0], 1);
    rig.seq.pending.clear();
    rig.seq.scheduleStep (96, 96 * kTick, rig.tracks(), -1);
    EXPECT_EQ (rig.queued (0).size(), 2u);
}

TEST (SequencerPlacement, HitSpacingFollowsRspaceOverTheSpan)
{
    struct Case
    {
        std::int8_t space;
        std::uint8_t span;
        double second, third, fourth; // hit times
    };
    const auto at = [] (double f, int span) { return f * kStep * span; };
    const Case cases[] = {
        { 0, 1, at (0.25, 1), at (0.5, 1), at (0.75, 1) },
        { 0, 2, at (0.25, 2), at (0.5, 2), at (0.75, 2) },
        { 64, 1, at (1 - std::pow (0.75, 3.5), 1), at (1 - std::pow (0.5, 3.5), 1), at (1 - std::pow (0.25, 3.5), 1) },
        { -64, 1, at (std::pow (0.25, 3.5), 1), at (std::pow (0.5, 3.5), 1), at (std::pow (0.75, 3.5), 1) },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& s = rig.step (0, 0);
        s.trig = 1;
        s.ratchet = 4;
        s.rspace = c.space;
        s.rspan = c.span;
        scheduleThrough (rig, 0);
        const auto hits = rig.queued (0);
        ASSERT_EQ (hits.size(), 4u);
        EXPECT_DOUBLE_EQ (hits[0].time, 0.0);
        EXPECT_NEAR (hits[1].time, c.second, 1e-6) << (int) c.space;
        EXPECT_NEAR (hits[2].time, c.third, 1e-6) << (int) c.space;
        EXPECT_NEAR (hits[3].time, c.fourth, 1e-6) << (int) c.space;
    }
}

TEST (SequencerPlacement, FallCurvesShapeHitVelocitiesAndLocksFadeOverTheHits)
{
    const float v = 100.0f / 127.0f;
    struct Case
    {
        std::uint8_t curve;
        float first, middle, last;
    };
    const Case cases[] = {
        { 0, 1.0f, 0.5f, 0.0f },
        { 1, 1.0f, (float) std::sqrt (0.03), 0.03f },
        { 2, 0.0f, 0.5f, 1.0f },
        { 7, 0.0f, 0.5f, 1.0f }, // above 2 reads as 2
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& s = rig.step (0, 0);
        s.trig = 1;
        s.ratchet = 3;
        s.rfall = 127;
        s.rcurve = c.curve;
        scheduleThrough (rig, 0);
        const auto hits = rig.queued (0);
        ASSERT_EQ (hits.size(), 3u);
        EXPECT_NEAR (hits[0].velocity, c.first * v, 1e-5f) << (int) c.curve;
        EXPECT_NEAR (hits[1].velocity, c.middle * v, 1e-5f) << (int) c.curve;
        EXPECT_NEAR (hits[2].velocity, c.last * v, 1e-5f) << (int) c.curve;
        EXPECT_FLOAT_EQ (hits[0].lockDepth, 1.0f);
        EXPECT_FLOAT_EQ (hits[1].lockDepth, 0.5f);
        EXPECT_FLOAT_EQ (hits[2].lockDepth, 0.0f);
        EXPECT_FLOAT_EQ (hits[1].length, 1.0f) << "ratchet hits are one step long";
    }
}

TEST (SequencerPlacement, LockedNotesGetTheirReleaseOrStayOpen)
{
    struct Case
    {
        const char* what;
        std::uint8_t ratchet;
        std::uint8_t len;
        bool locked;
        int releases;
        double releaseAt;
        bool open;
    };
    const Case cases[] = {
        { "a plain four-step note", 1, 10, true, 1, 4 * kStep - 1, false },
        { "a one-step note", 1, 6, true, 1, kStep, false },
        { "a ratchet counts length 1", 3, 10, true, 1, kStep, false },
        { "a tie keeps its locks open", 1, engine::notelength::kTie, true, 0, 0, true },
        { "a tie without locks is open without release", 1, engine::notelength::kTie, false, 0, 0, true },
        { "no locks, no release", 1, 10, false, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& s = rig.step (0, 0);
        s.trig = 1;
        s.ratchet = c.ratchet;
        s.len = c.len;
        if (c.locked)
            s.locks[7] = 99;
        scheduleThrough (rig, 0);
        const auto rel = rig.queued (0, true);
        ASSERT_EQ ((int) rel.size(), c.releases) << c.what;
        if (c.releases > 0)
        {
            EXPECT_DOUBLE_EQ (rel[0].time, c.releaseAt) << c.what;
            EXPECT_EQ (rel[0].key, 0) << c.what;
            EXPECT_EQ (rel[0].locks[7], -1) << c.what;
        }
        EXPECT_EQ (! rig.seq.open[0].empty(), c.open) << c.what;
        if (c.open)
            EXPECT_EQ (rig.seq.open[0].locksOpen, c.locked ? 1 : 0) << c.what;
    }
}

TEST (SequencerPlacement, AWalkingCycleGivesEachHitTheNextPositionAndRestsSkipHits)
{
    Rig rig;
    auto& s = rig.step (0, 0);
    s.trig = 1;
    s.ratchet = 4;
    s.pitch = 2;
    s.cycle.roll = 1;
    s.cycle.count = 3;
    s.cycle.order = { 1, 0, 2, 1, 1, 1, 1, 1 };
    s.cycle.passes[0].note = 9;
    s.cycle.passes[0].locks[3] = 64;
    scheduleThrough (rig, 0);
    const auto hits = rig.queued (0);
    ASSERT_EQ (hits.size(), 3u) << "the rest skips the second hit";
    EXPECT_EQ (hits[0].note, 2);
    EXPECT_DOUBLE_EQ (hits[1].time, 0.5 * kStep);
    EXPECT_EQ (hits[1].note, 9);
    EXPECT_EQ (hits[1].locks[3], 64);
    EXPECT_EQ (hits[1].pass, 1);
    EXPECT_EQ (hits[2].note, 2);
    EXPECT_EQ (hits[2].locks[3], -1);

    // Without walking, a cycle position that rests plays nothing.
    Rig resting;
    auto& r = resting.step (0, 0);
    r.trig = 1;
    r.cycle.order = { 0, 1, 1, 1, 1, 1, 1, 1 };
    scheduleThrough (resting, 0);
    EXPECT_TRUE (resting.queued (0).empty());
}

TEST (SequencerPlacement, EnergyLeansVelocityAndRollsWeakSteps)
{
    const float v = 100.0f / 127.0f;
    struct Case
    {
        const char* what;
        float energy;
        unsigned step;
        std::uint8_t ratchet;
        std::size_t hits;
        float velocity;
    };
    // Roll 1 on track 0: step 1 gets r = 1 - 0.5 x frac (1.736068) = 0.632, three hits.
    const Case cases[] = {
        { "no energy, weak step", 0.0f, 1, 1, 1, v },
        { "no energy, downbeat", 0.0f, 0, 1, 1, v },
        { "energy rolls the weak step", 1.0f, 1, 1, 3, v * 1.15f },
        { "the downbeat does not roll", 1.0f, 0, 1, 1, v * 1.15f },
        { "a long ratchet keeps its hits", 1.0f, 1, 16, 16, v * 1.15f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.track (0).energySequencer.roll = 1.0f;
        rig.seq.energy[0] = c.energy;
        auto& s = rig.step (0, c.step);
        s.trig = 1;
        s.ratchet = c.ratchet;
        scheduleThrough (rig, 6 * c.step);
        const auto hits = rig.queued (0);
        ASSERT_EQ (hits.size(), c.hits) << c.what;
        EXPECT_NEAR (hits[0].velocity, c.velocity, 1e-5f) << c.what;
    }
}

TEST (SequencerPlacement, APreparedKeySuppliesTheRatchetOfAPlainStep)
{
    for (const bool on : { true, false })
    {
        Rig rig;
        auto& key = rig.shell->prepared.keyForWrite (0, 62);
        key.ratchet = 3;
        key.rspan = 2;
        rig.shell->prepared.recount();
        rig.shell->prepared.on[0] = on ? 1 : 0;
        auto& s = rig.step (0, 0);
        s.trig = 1;
        s.pitch = 2; // base 60 + 2
        scheduleThrough (rig, 0);
        const auto hits = rig.queued (0);
        ASSERT_EQ (hits.size(), on ? 3u : 1u);
        if (on)
            EXPECT_DOUBLE_EQ (hits[1].time, kStep * 2.0 / 3.0) << "spread over the key's two steps";
    }
}

TEST (SequencerPlacement, HoldModeAddsTheBarsTranspositionToNewNotes)
{
    for (const auto mode : { engine::Sequencer::hold, engine::Sequencer::jump })
    {
        Rig rig;
        rig.seq.xposeMode[0] = mode;
        rig.seq.xposeBars[0] = { 0, 5, 0, 0, 0, 0, 0, 0 };
        rig.step (0, 0).trig = 1;
        rig.step (0, 0).pitch = 3;
        scheduleThrough (rig, 96);
        const auto notes = rig.queued (0);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].note, 3);
        EXPECT_EQ (notes[1].note, mode == engine::Sequencer::hold ? 8 : 3);
    }
}

TEST (SequencerPlacement, GrooveAndGravityFollowTheGlobalSixteenthOfTheTick)
{
    Rig rig;
    auto& g = rig.seq.gravity;
    g.on = 1;
    g.m0 = 0.0f;
    g.m5 = 1.0f; // only the scatter, which hashes the step
    rig.track (0).speed = 2;
    rig.step (0, 1).trig = 1;
    scheduleThrough (rig, 12);
    const auto notes = rig.queued (0);
    ASSERT_EQ (notes.size(), 1u);
    const float v = 100.0f / 127.0f;
    const float weight = std::clamp (0.1f + 0.45f * v + 0.25f, 0.0f, 1.0f); // track 0, step 2 is no beat
    const double onTwo = engine::gravity::displace (g, 2.0, weight, 0, 2, 0);
    const double onOne = engine::gravity::displace (g, 2.0, weight, 0, 1, 0);
    ASSERT_NE (onTwo, onOne);
    EXPECT_NEAR (notes[0].time, 12 * kTick + onTwo * kStep, 1e-6);
}

TEST (SequencerPlacement, FlowSlidesALongNoteIntoItsTarget)
{
    Rig rig;
    auto& track = rig.track (0);
    track.flowKnobs = { 0, -1, -1, -1 };
    rig.step (0, 0).trig = 1;
    rig.step (0, 0).len = 9; // three steps, reaching the next note
    rig.step (0, 3).trig = 1;
    scheduleThrough (rig, 18);
    const auto notes = rig.queued (0);
    ASSERT_EQ (notes.size(), 2u);
    ASSERT_EQ (notes[0].hasArticulation, 1);
    EXPECT_FLOAT_EQ (notes[0].articulation.amount, 1.0f);
    EXPECT_FLOAT_EQ (notes[0].articulation.scale, 3.0f);
    EXPECT_FLOAT_EQ (notes[0].articulation.slide, 0.0f);
    EXPECT_FLOAT_EQ (notes[0].articulation.lengthSteps, 3.0f);
    EXPECT_FLOAT_EQ (notes[1].articulation.slide, 1.0f) << "the target note slides in";
    EXPECT_EQ (rig.seq.flowStep[0], 3u);

    Rig plain;
    plain.step (0, 0).trig = 1;
    scheduleThrough (plain, 0);
    EXPECT_EQ (plain.queued (0)[0].hasArticulation, 0) << "no flow knobs, no articulation";
}

TEST (SequencerPlacement, EveryNoteCarriesAnOddSaltOfItsTickAndIndex)
{
    Rig rig;
    rig.step (0, 2).trig = 1;
    rig.step (0, 2).ratchet = 3;
    scheduleThrough (rig, 12);
    const auto hits = rig.queued (0);
    ASSERT_EQ (hits.size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_EQ (hits[i].seedSalt & 1u, 1u);
        EXPECT_EQ (hits[i].seedSalt, engine::sequencing::noteSalt (12, i));
    }
    EXPECT_NE (hits[0].seedSalt, hits[1].seedSalt);
    EXPECT_NE (engine::sequencing::noteSalt (12, 0), engine::sequencing::noteSalt (13, 0));
}
} // namespace
