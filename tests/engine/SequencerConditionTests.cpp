// Trig conditions, the chance hold, the energy gate, flow, gravity and track
// chains: the pure helpers that decide and shape what a scheduled step does.

#include "SequencerTestSupport.h"

#include "engine/Conditions.h"
#include "engine/Flow.h"
#include "engine/Gravity.h"
#include "engine/Relations.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace engine;
using condition::Condition;
using condition::Context;

TEST (TrigCondition, KindsPassOnTheirIterationsAndInputs)
{
    struct Case
    {
        const char* what;
        Condition c;
        Context x;
        bool passes;
    };
    const auto at = [] (std::uint64_t iteration) {
        Context x;
        x.iteration = iteration;
        return x;
    };
    const auto with = [] (auto set) {
        Context x;
        set (x);
        return x;
    };
    const Case cases[] = {
        { "PLAY 1/4 on 0", { condition::play, 50, 4, 0 }, at (0), true },
        { "PLAY 1/4 on 4", { condition::play, 50, 4, 0 }, at (4), true },
        { "PLAY 1/4 on 8", { condition::play, 50, 4, 0 }, at (8), true },
        { "PLAY 1/4 not on 1", { condition::play, 50, 4, 0 }, at (1), false },
        { "PLAY 4/4 (k 9) on 3", { condition::play, 50, 4, 9 }, at (3), true },
        { "PLAY 4/4 (k 9) on 7", { condition::play, 50, 4, 9 }, at (7), true },
        { "PLAY 4/4 (k 9) not on 4", { condition::play, 50, 4, 9 }, at (4), false },
        { "PLAY with n 1 counts as 2", { condition::play, 50, 1, 2 }, at (3), true },
        { "SKIP 2/3 skips 4", { condition::skip, 50, 3, 2 }, at (4), false },
        { "SKIP 2/3 plays 5", { condition::skip, 50, 3, 2 }, at (5), true },
        { "FIRST", { condition::first, 50, 4, 4 }, at (0), true },
        { "FIRST later", { condition::first, 50, 4, 4 }, at (2), false },
        { "NOT FIRST later", { condition::notFirst, 50, 4, 4 }, at (2), true },
        { "ONCE before", { condition::once, 50, 4, 4 }, at (0), true },
        { "ONCE after", { condition::once, 50, 4, 4 }, with ([] (Context& x) { x.once = 1; }), false },
        { "FILL off", { condition::fill, 50, 4, 4 }, at (0), false },
        { "FILL on", { condition::fill, 50, 4, 4 }, with ([] (Context& x) { x.fill = 1; }), true },
        { "NOT FILL on", { condition::notFill, 50, 4, 4 }, with ([] (Context& x) { x.fill = 1; }), false },
        { "PREV", { condition::prev, 50, 4, 4 }, with ([] (Context& x) { x.prev = 1; }), true },
        { "NOT PREV", { condition::notPrev, 50, 4, 4 }, with ([] (Context& x) { x.prev = 1; }), false },
        { "KICK on track 0", { condition::kick, 50, 4, 4 }, at (0), true },
        { "NO KICK on track 0", { condition::noKick, 50, 4, 4 }, with ([] (Context& x) { x.kick = 1; }), true },
        { "KICK without kick", { condition::kick, 50, 4, 4 }, with ([] (Context& x) { x.track = 2; }), false },
        { "NO KICK with kick", { condition::noKick, 50, 4, 4 }, with ([] (Context& x) { x.track = 2, x.kick = 1; }), false },
        { "HOLD", { condition::hold, 50, 4, 4 }, with ([] (Context& x) { x.hold = 1; }), true },
        { "NOT HOLD", { condition::notHold, 50, 4, 4 }, with ([] (Context& x) { x.hold = 1; }), false },
        { "ENERGY > 40 at 0.4", { condition::energyAbove, 40, 4, 4 }, with ([] (Context& x) { x.energy = 0.4f; }), true },
        { "ENERGY > 40 at 0.3", { condition::energyAbove, 40, 4, 4 }, with ([] (Context& x) { x.energy = 0.3f; }), false },
        { "ENERGY < 40 at -0.5", { condition::energyBelow, 40, 4, 4 }, with ([] (Context& x) { x.energy = -0.5f; }), true },
        { "ENERGY < 40 at -0.3", { condition::energyBelow, 40, 4, 4 }, with ([] (Context& x) { x.energy = -0.3f; }), false },
        { "no condition", { 0, 0, 0, 0 }, at (5), true },
        { "unknown kind", { 40, 0, 0, 0 }, at (5), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (condition::evaluate (c.c, c.x), c.passes) << c.what;
    EXPECT_EQ (std::string (condition::label (condition::notFirst)), "NOT FIRST");
    EXPECT_EQ (std::string (condition::label (condition::energyBelow)), "ENERGY <");
    EXPECT_EQ (std::string (condition::label (99)), "NONE");
}

TEST (TrigCondition, ChanceRatesFollowThePercentClampedAndLeanedByEnergy)
{
    struct Case
    {
        const char* what;
        std::uint8_t a;
        float energy, amount;
        double low, high; // pass rate over 4000 iterations
    };
    const Case cases[] = {
        { "a 0 acts as 1 %", 0, 0.0f, 0.0f, 0.0, 0.03 },
        { "a 120 acts as 99 %", 120, 0.0f, 0.0f, 0.97, 0.9999 },
        { "50 %", 50, 0.0f, 0.0f, 0.46, 0.54 },
        { "full energy passes every step", 10, 1.0f, 1.0f, 1.0, 1.0 },
        { "low energy thins", 50, -1.0f, 0.5f, 0.21, 0.29 },
        { "energy without amount changes nothing", 50, 1.0f, 0.0f, 0.46, 0.54 },
    };
    for (const auto& c : cases)
    {
        Context x;
        x.seedA = 210661376;
        x.seedB = 12345;
        x.track = 3;
        x.salt = 5;
        x.energy = c.energy;
        x.energyAmount = c.amount;
        int passed = 0;
        for (std::uint64_t i = 0; i < 4000; ++i)
        {
            x.iteration = i;
            const bool p = condition::evaluate ({ condition::chance, c.a, 4, 4 }, x);
            EXPECT_EQ (p, condition::evaluate ({ condition::chance, c.a, 4, 4 }, x)) << "the same context, the same answer";
            passed += p;
        }
        const double rate = passed / 4000.0;
        EXPECT_GE (rate, c.low) << c.what;
        EXPECT_LE (rate, c.high) << c.what;
    }
}

TEST (ChanceHold, OneDecisionPerPeriodAtTheHoldPercent)
{
    condition::ChanceHold h;
    int held = 0;
    for (std::uint64_t p = 0; p < 2000; ++p)
        held += condition::holdState (h, 7, p);
    EXPECT_NEAR (held / 2000.0, 0.5, 0.05);
    h.percent = 0;
    EXPECT_FALSE (condition::holdState (h, 7, 3));
    h.percent = 100;
    EXPECT_TRUE (condition::holdState (h, 7, 3));

    // The sequencer asks once per period of the hold length.
    seqtest::Rig rig;
    rig.seq.chanceHold.length = 1; // two iterations
    rig.seq.start();
    std::vector<bool> perIteration;
    for (int bar = 0; bar < 16; ++bar)
    {
        perIteration.push_back (rig.seq.chanceHoldState());
        rig.runTo ((bar + 1) * 16 * seqtest::kStep);
    }
    for (int i = 0; i < 16; i += 2)
        EXPECT_EQ (perIteration[i], perIteration[i + 1]) << i;
    EXPECT_EQ (condition::holdIterations (9), 4u);
}

TEST (EnergyGate, LowEnergyThinsWeakStepsOnly)
{
    seqtest::Rig rig;
    for (unsigned s = 0; s < 16; ++s)
        rig.step (0, s).trig = 1;
    rig.seq.energy[0] = -1.0f;
    rig.seq.start();
    rig.runTo (16 * seqtest::kStep);
    std::vector<std::uint32_t> keys;
    for (const auto& n : rig.notes (0))
        keys.push_back (n.key);
    // Weights of at least 0.8 always play; all others fall at full thinning.
    EXPECT_EQ (keys, (std::vector<std::uint32_t> { 0, 4, 8, 12 }));

    seqtest::Rig off;
    for (unsigned s = 0; s < 16; ++s)
        off.step (0, s).trig = 1;
    off.seq.energy[0] = -1.0f;
    off.track (0).energySequencer.mode = 2; // conditions see energy, no gate
    off.seq.start();
    off.runTo (16 * seqtest::kStep);
    EXPECT_EQ (off.notes (0).size(), 16u);
}

flow::Steps pointers (const std::array<Step, 16>& steps)
{
    flow::Steps out {};
    for (unsigned i = 0; i < 16; ++i)
        out[i] = &steps[i];
    return out;
}

TEST (Flow, ATieOrLongNoteSlidesIntoTheNextNoteWhateverTheAmount)
{
    std::array<Step, 16> steps {};
    steps[2].trig = 1;
    steps[5].trig = 1;
    float lengths[16] {};
    for (auto& l : lengths)
        l = 1.0f;
    lengths[2] = -1.0f; // a tie
    for (const float x : { 0.0f, 0.5f, 1.0f })
    {
        const flow::Flow f = flow::resolve (pointers (steps), 2, x, 1, 2, 0, lengths);
        EXPECT_FLOAT_EQ (f.slide, 1.0f) << x;
        EXPECT_EQ (f.target, 5) << x;
        EXPECT_FLOAT_EQ (f.scale, 3.0f) << x;
    }
    lengths[2] = 3.0f;
    EXPECT_FLOAT_EQ (flow::resolve (pointers (steps), 2, 0.0f, 1, 2, 0, lengths).slide, 1.0f);
    lengths[2] = 2.0f; // too short to reach
    const flow::Flow shortNote = flow::resolve (pointers (steps), 2, 0.0f, 1, 2, 0, lengths);
    EXPECT_FLOAT_EQ (shortNote.slide, 0.0f);
    EXPECT_EQ (shortNote.target, -1);
}

TEST (Flow, NeighboursSlideAccentsFollowDynamicsAndTheAmountAddsLegatoDeterministically)
{
    std::array<Step, 16> steps {};
    for (unsigned s : { 0u, 1u, 4u, 8u })
        steps[s].trig = 1;
    steps[0].slide = 127;
    steps[0].velocity = 127;
    steps[1].velocity = 60;
    steps[4].velocity = 70;
    steps[8].velocity = 80;
    const flow::Flow none = flow::resolve (pointers (steps), 0, 0.0f, 9, 9, 1, nullptr);
    EXPECT_FLOAT_EQ (none.slide, 1.0f) << "the step's own slide into its neighbour";
    EXPECT_EQ (none.target, 1);
    EXPECT_NEAR (none.accent, std::clamp ((127.0f - 337.0f / 4.0f - 4.0f) / 22.0f, 0.0f, 1.0f), 1e-6f);
    EXPECT_EQ (none.hits, 0);
    EXPECT_EQ (none.octave, 0);

    const flow::Flow full = flow::resolve (pointers (steps), 4, 1.0f, 9, 9, 1, nullptr);
    const flow::Flow again = flow::resolve (pointers (steps), 4, 1.0f, 9, 9, 1, nullptr);
    EXPECT_EQ (full.accent, again.accent);
    EXPECT_EQ (full.slide, again.slide);
    EXPECT_EQ (full.octave, again.octave);
    EXPECT_GE (full.accent, 0.0f);
    EXPECT_LE (full.accent, 1.0f);

    std::array<Step, 16> silent {};
    EXPECT_FLOAT_EQ (flow::resolve (pointers (silent), 3, 1.0f, 1, 1, 0, nullptr).accent, 0.0f);
}

TEST (Gravity, PullsTowardsTheGridThatItsMacrosChoose)
{
    gravity::State g;
    g.on = 1;
    g.m0 = 1.0f; // full pull
    g.m4 = 0.0f; // every velocity moves fully
    g.m5 = 0.0f; // no scatter
    struct Case
    {
        const char* what;
        float grid, feel;
        double position, displacement;
    };
    const Case cases[] = {
        { "m2 1 is a half-step grid", 1.0f, 0.5f, 0.3, 0.2 },
        { "m2 0.55 is a one-step grid", 0.55f, 0.5f, 0.3, -0.3 },
        { "m2 0.7 is a two-thirds grid", 0.7f, 0.5f, 0.3, -0.3 },
        { "m2 0.7 with strong feel is a half-step grid", 0.7f, 0.85f, 0.3, 0.2 },
        { "on the grid nothing moves", 1.0f, 0.5f, 1.5, 0.0 },
    };
    for (const auto& c : cases)
    {
        g.m2 = c.grid;
        g.m6 = c.feel;
        EXPECT_NEAR (gravity::displace (g, c.position, 0.5f, 1, 3, 0), c.displacement, 1e-9) << c.what;
    }
    g.on = 0;
    EXPECT_EQ (gravity::displace (g, 0.3, 0.5f, 1, 3, 0), 0.0);

    // Scatter is a hash of track, step and iteration, within a quarter grid.
    g.on = 1;
    g.m0 = 0.0f;
    g.m5 = 1.0f;
    g.m2 = 0.55f;
    g.m6 = 0.5f;
    const double a = gravity::displace (g, 2.0, 0.5f, 1, 3, 7);
    EXPECT_EQ (a, gravity::displace (g, 2.0, 0.5f, 1, 3, 7));
    EXPECT_NE (a, gravity::displace (g, 2.0, 0.5f, 1, 3, 8));
    EXPECT_LE (std::abs (a), 0.25);
}

TEST (TrackChain, SlotsGiveEachTrackItsTurnInTheCycle)
{
    relations::Relations r;
    EXPECT_EQ (r.slot (3).cycle, 0u) << "a track linked to nobody and named by nobody";
    EXPECT_EQ (r.slot (3).start, 0u);
    EXPECT_EQ (r.slot (3).bars, 0u);
    EXPECT_TRUE (r.turn (3, 5));

    r.next[2] = 5;
    r.next[5] = 1;
    r.bars[2] = 2;
    r.bars[5] = 0; // counts as 1
    r.bars[1] = 12; // at most 8
    struct Case
    {
        unsigned track, start, cycle, bars;
    };
    for (const Case c : { Case { 2, 0, 11, 2 }, Case { 5, 2, 11, 1 }, Case { 1, 3, 11, 8 } })
    {
        const auto s = r.slot (c.track);
        EXPECT_EQ (s.start, c.start) << c.track;
        EXPECT_EQ (s.cycle, c.cycle) << c.track;
        EXPECT_EQ (s.bars, c.bars) << c.track;
        EXPECT_EQ (r.head (c.track), 2u);
    }
    EXPECT_TRUE (r.turn (2, 12));
    EXPECT_FALSE (r.turn (2, 13));
    EXPECT_TRUE (r.turn (5, 13));
    EXPECT_TRUE (r.turn (1, 21));
    EXPECT_EQ (r.slot (9).cycle, 0u);

    // A loop of links still has one cycle.
    relations::Relations ring;
    ring.next[0] = 1;
    ring.next[1] = 0;
    EXPECT_EQ (ring.slot (1).cycle, 2u);
    EXPECT_NE (ring.turn (0, 4), ring.turn (1, 4));
}
} // namespace
