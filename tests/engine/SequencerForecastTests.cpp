// What will play: note cycles per pass or per hit, passes of chained tracks,
// the next cycle position of a step, the forecast of the current loop and the
// transposition plan of a block.

#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using seqtest::kStep;
using seqtest::Rig;
using engine::condition::Condition;
namespace condition = engine::condition;

constexpr double kBar = 16 * kStep;

std::vector<double> barsOfNotes (const Rig& rig, unsigned track)
{
    std::vector<double> bars;
    for (const auto& n : rig.notes (track))
        bars.push_back (n.time / kBar);
    return bars;
}

TEST (NoteCycle, ARestingPositionSkipsEveryOtherPassOrEveryOtherSounding)
{
    // The step sounds (by its condition) on every second pass; a cycle of the
    // step and a rest takes every other pass, or every other sounding with adv.
    for (const bool adv : { false, true })
    {
        Rig rig;
        auto& s = rig.step (0, 0);
        s.trig = 1;
        s.cond = Condition { condition::play, 50, 2, 1 };
        s.cycle.count = 2;
        s.cycle.order = { 1, 0, 1, 1, 1, 1, 1, 1 };
        s.cycle.adv = adv ? 1 : 0;
        rig.seq.start();
        rig.runTo (8 * kBar);
        EXPECT_EQ (barsOfNotes (rig, 0), adv ? (std::vector<double> { 0, 4 }) : (std::vector<double> { 0, 2, 4, 6 })) << adv;
    }
    // Without a condition: every other pass.
    Rig rig;
    auto& s = rig.step (0, 0);
    s.trig = 1;
    s.cycle.count = 2;
    s.cycle.order = { 1, 0, 1, 1, 1, 1, 1, 1 };
    rig.seq.start();
    rig.runTo (4 * kBar);
    EXPECT_EQ (barsOfNotes (rig, 0), (std::vector<double> { 0, 2 }));
}

TEST (NoteCycle, ChainedTracksCountOnlyThePassesTheyPlayed)
{
    Rig rig;
    rig.seq.relations.next[0] = 1;
    rig.seq.relations.bars[0] = 2;
    rig.seq.relations.bars[1] = 2;
    struct Case
    {
        unsigned track;
        std::uint64_t counter;
        std::uint64_t passes;
    };
    const Case cases[] = {
        { 0, 64, 2 }, { 1, 64, 2 }, { 0, 80, 3 }, { 1, 80, 2 }, { 1, 112, 3 }, { 2, 80, 5 }, { 0, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.seq.playedPasses (rig.track (c.track), c.track, c.counter), c.passes) << c.track << " " << c.counter;

    // A loop of 12 steps at half speed against a chain of three bars.
    rig.track (0).length = 12;
    rig.track (0).speed = 2;
    rig.seq.relations.bars[1] = 1;
    std::uint64_t counted = 0;
    for (std::uint64_t j = 0; j < 20; ++j)
    {
        const std::uint64_t bar = (12 * 12 * j / 96) % 3;
        counted += bar < 2;
    }
    EXPECT_EQ (rig.seq.playedPasses (rig.track (0), 0, 20 * 12), counted);
}

TEST (NoteCycle, TheComingPositionFollowsTheLoopThatIsPlaying)
{
    Rig rig;
    auto& t = rig.track (0);
    t.start = 4;
    t.length = 4;
    auto& s = rig.step (0, 0); // outside the loop
    s.trig = 1;
    s.cycle.count = 3;
    s.cycle.order = { 1, 2, 0, 1, 1, 1, 1, 1 };
    s.cycle.passes[0].note = 3;
    auto& inside = rig.step (0, 5);
    inside.trig = 1;
    inside.cycle = s.cycle;

    auto coming = rig.seq.cycleComing (t, 0, 0);
    EXPECT_EQ (coming.position, 0) << "stopped";
    EXPECT_EQ (coming.pass, 0);

    rig.seq.start();
    rig.runTo (4 * kStep + 100); // the second loop (counters 4..7)
    coming = rig.seq.cycleComing (t, 0, 0);
    EXPECT_EQ (coming.position, 1) << "the loop's start counts as its counter";
    EXPECT_EQ (coming.pass, 1);
    rig.runTo (8 * kStep + 100);
    coming = rig.seq.cycleComing (t, 0, 5);
    EXPECT_EQ (coming.position, 2);
    EXPECT_EQ (coming.pass, 255) << "a rest";

    inside.cycle.adv = 1;
    rig.seq.stepHits[0][5] = 4;
    EXPECT_EQ (rig.seq.cycleComing (t, 0, 5).position, 1);
    EXPECT_EQ (rig.seq.cycleComing (t, 0, 16).position, 0);
    rig.step (0, 7).trig = 1;
    EXPECT_EQ (rig.seq.cycleComing (t, 0, 7).pass, 0) << "an empty cycle";
}

TEST (Forecast, MarksTheStepsOfTheCurrentLoopThatWillSound)
{
    Rig rig;
    auto step = [&] (unsigned track, unsigned s, Condition c) {
        rig.step (track, s).trig = 1;
        rig.step (track, s).cond = c;
    };
    step (1, 0, {});
    step (1, 1, { condition::prev, 50, 4, 4 });
    step (1, 2, { condition::notPrev, 50, 4, 4 });
    step (1, 3, { condition::play, 50, 2, 2 });
    step (1, 4, { condition::first, 50, 4, 4 });
    step (1, 5, { condition::kick, 50, 4, 4 });
    step (1, 6, { condition::noKick, 50, 4, 4 });
    step (1, 8, {});
    rig.step (1, 8).cycle.count = 2;
    rig.step (1, 8).cycle.order = { 0, 1, 1, 1, 1, 1, 1, 1 };
    rig.step (0, 6).trig = 1; // the kick, on step 6 only

    // Before the transport ever ran: the first loop, from counter 0.
    const engine::Sequencer::Forecast first = rig.seq.forecast (rig.tracks(), 1);
    const engine::Sequencer::Forecast expectFirst = { 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (first, expectFirst);

    // In the second loop the cycle and the conditions turn.
    rig.seq.start();
    rig.runTo (kBar + 100);
    const engine::Sequencer::Forecast second = rig.seq.forecast (rig.tracks(), 1);
    const engine::Sequencer::Forecast expectSecond = { 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (second, expectSecond);

    rig.track (1).muted = 1;
    EXPECT_EQ (rig.seq.forecast (rig.tracks(), 1), engine::Sequencer::Forecast {});
    EXPECT_EQ (rig.seq.forecast (rig.tracks(), 9), engine::Sequencer::Forecast {});
}

TEST (TransposePlan, ABlockWithABarLineChangesThereToTheNextBarsValue)
{
    Rig rig;
    auto& q = rig.seq;
    q.xposeBars[2] = { 3, -4, 0, 0, 0, 0, 0, 7 };
    auto plan = q.xposePlan (10, 256); // track 10 is track 2
    EXPECT_EQ (plan.value, 3) << "stopped: the first bar's value";
    EXPECT_EQ (plan.valid, 0);

    q.start();
    rig.runTo (95232);
    plan = q.xposePlan (2, 1024);
    EXPECT_EQ (plan.value, 3);
    EXPECT_EQ (plan.valid, 1);
    EXPECT_EQ (plan.bar, 0u);
    EXPECT_EQ (plan.changes, 1);
    EXPECT_EQ (plan.offset, 96000u - 95232u);
    EXPECT_EQ (plan.nextValue, -4);
    EXPECT_EQ (q.xposePlan (2, 256).changes, 0) << "the bar line lies beyond a short block";

    rig.runTo (7 * kBar + 512);
    plan = q.xposePlan (2, 256);
    EXPECT_EQ (plan.bar, 7u);
    EXPECT_EQ (plan.value, 7);

    q.xposeMode[2] = engine::Sequencer::hold;
    plan = q.xposePlan (2, 256);
    EXPECT_EQ (plan.value, 0);
    EXPECT_EQ (plan.valid, 0);
    EXPECT_STREQ (engine::Sequencer::glideName (5), "1 BAR");
    EXPECT_STREQ (engine::Sequencer::glideName (9), "1/16");
}
} // namespace
