#include "engine/Step.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using engine::Step;
using engine::pattern::Loop;

std::vector<unsigned> playedSteps (const Loop& loop, unsigned count, std::uint64_t from = 0)
{
    std::vector<unsigned> out;
    for (std::uint64_t n = from; n < from + count; ++n)
        out.push_back (engine::pattern::stepAt (loop, n));
    return out;
}

TEST (StepPattern, LoopMappingFollowsStartLengthRotationAndDirection)
{
    struct Case
    {
        const char* what;
        Loop loop;
        std::vector<unsigned> expected; // counters 0, 1, 2, ...
    };
    const Case cases[] = {
        { "whole pattern", {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 } },
        { "length 4 from 4", { .length = 4, .start = 4 }, { 4, 5, 6, 7, 4, 5, 6, 7 } },
        // The loop position counts from the track counter: counter 0 lands on step 0.
        { "length 4 from 14 wraps", { .length = 4, .start = 14 }, { 0, 1, 14, 15, 0, 1, 14, 15 } },
        { "reverse from 12", { .length = 4, .start = 12, .reverse = true }, { 15, 14, 13, 12, 15, 14, 13, 12 } },
        { "rotate -1 moves backwards through the steps", { .rotate = -1 }, { 1, 2, 3 } },
        { "rotate +1", { .rotate = 1 }, { 15, 0, 1 } },
        { "rotation beyond the loop length", { .length = 4, .start = 4, .rotate = -9 }, { 5, 6, 7, 4 } },
        { "phase shifts the loop start", { .length = 4, .start = 4, .phase = 2 }, { 8, 9, 6, 7, 8 } },
        { "override replaces the length", { .length = 16, .start = 0, .lengthOverride = 3 }, { 0, 1, 2, 0, 1, 2 } },
        { "length 0 counts as 1", { .length = 0, .start = 5 }, { 5, 5, 5 } },
        { "length above 16 counts as 16", { .length = 40 }, { 0, 1, 2 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ (playedSteps (c.loop, (unsigned) c.expected.size()), c.expected) << c.what;
}

TEST (StepPattern, ReverseLoopOfFourFromTwelvePlaysFifteenDownToTwelve)
{
    // Over a long run the order stays 15, 14, 13, 12 from every loop start.
    const Loop loop { .length = 4, .start = 12, .reverse = true };
    const auto steps = playedSteps (loop, 4, 4000);
    EXPECT_EQ (steps, (std::vector<unsigned> { 15, 14, 13, 12 }));
}

TEST (StepPattern, DirectPositionMappingHasNoCounterOffset)
{
    const Loop loop { .length = 4, .start = 14 };
    EXPECT_EQ (engine::pattern::stepOfPosition (loop, 0), 14u);
    EXPECT_EQ (engine::pattern::stepOfPosition (loop, 3), 1u);
    const Loop reversed { .length = 4, .start = 12, .reverse = true };
    EXPECT_EQ (engine::pattern::stepOfPosition (reversed, 0), 15u);
}

TEST (StepPattern, SpeedTable)
{
    const unsigned expected[] = { 3, 6, 12, 18, 24, 48, 2, 4, 8, 16 };
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ (engine::pattern::ticksPerStep (i), expected[i]) << i;
    EXPECT_EQ (engine::pattern::ticksPerStep (12), 6u);
}

TEST (StepRecord, DefaultsAndLimitsOfTheReaders)
{
    auto s = std::make_unique<Step>();
    EXPECT_EQ (s->velocity, 100);
    EXPECT_EQ (s->len, 0xFF);
    EXPECT_EQ (s->arp, -1);
    EXPECT_EQ (s->cond, (engine::condition::Condition { 0, 50, 4, 4 }));
    EXPECT_EQ (s->rfrom, 2);
    for (auto lock : s->locks)
        ASSERT_EQ (lock, -1);

    s->rcurve = 7;
    s->ratchet = 0;
    s->rspan = 0;
    EXPECT_EQ (s->ratchetCurve(), 2u);
    EXPECT_EQ (s->ratchetHits(), 1u);
    EXPECT_EQ (s->ratchetSpan(), 1u);
}

TEST (StepRecord, NoteLengthResolution)
{
    struct Case
    {
        std::uint8_t len, trackDefault;
        unsigned index;
        double steps;
    };
    const Case cases[] = {
        { 0xFF, 6, 6, 1.0 },  // the track's default of one step
        { 0x80, 10, 10, 4.0 }, // any value with the top bit set
        { 25, 6, 6, 1.0 },    // out of the table
        { 0, 6, 0, 0.0625 },
        { 19, 6, 19, 64.0 },
        { 20, 6, 20, -1.0 },  // the tie
        { 0xFF, 30, 6, 1.0 }, // a bad default
    };
    for (const Case& c : cases)
    {
        Step s;
        s.len = c.len;
        EXPECT_EQ (s.lengthIndex (c.trackDefault), c.index) << int (c.len);
        EXPECT_EQ (engine::notelength::steps ((std::uint8_t) s.lengthIndex (c.trackDefault)), c.steps) << int (c.len);
    }
    EXPECT_STREQ (engine::notelength::nameOf (0), "1/16");
    EXPECT_STREQ (engine::notelength::nameOf (7), "1.5");
    EXPECT_STREQ (engine::notelength::nameOf (20), "TIE");
    EXPECT_STREQ (engine::notelength::nameOf (99), "1");
}

TEST (StepRecord, ArpSwitchTakesTheTrackSettingOnlyWhenUnset)
{
    Step s;
    EXPECT_FALSE (s.arpOn (0));
    EXPECT_TRUE (s.arpOn (1));
    s.arp = 0;
    EXPECT_FALSE (s.arpOn (1));
    s.arp = 1;
    EXPECT_TRUE (s.arpOn (0));
}

TEST (StepRecord, EqualityCoversEveryFieldAndTheNoteCycle)
{
    auto a = std::make_unique<Step>();
    auto b = std::make_unique<Step>();
    EXPECT_TRUE (*a == *b);

    b->cycle.passes[3].locks[200] = 5;
    EXPECT_FALSE (*a == *b) << "a lock inside one pass of the cycle";
    *b = *a;
    b->arpl[7] = 3;
    EXPECT_FALSE (*a == *b);
    *b = *a;
    b->rtail.k = 2;
    EXPECT_FALSE (*a == *b);
    *b = *a;
    b->locks[327] = 0;
    EXPECT_FALSE (*a == *b);
}

TEST (StepRecord, ConditionReadersClamp)
{
    using engine::condition::Condition;
    EXPECT_EQ (engine::condition::clamped ({ 1, 0, 1, 0 }), (Condition { 1, 1, 2, 1 }));
    EXPECT_EQ (engine::condition::clamped ({ 1, 200, 40, 30 }), (Condition { 1, 99, 16, 16 }));
    EXPECT_EQ (engine::condition::clamped ({ 2, 50, 3, 9 }), (Condition { 2, 50, 3, 3 }));
}

TEST (NoteCycle, PlayedPassAppliesItsNoteFieldsAndLocks)
{
    auto step = std::make_unique<Step>();
    step->pitch = 3;
    step->velocity = 90;
    step->chord = { 4, 7, 0 };
    step->locks[2] = 10;
    step->locks[5] = 20;

    auto& pass = step->cycle.passes[1];
    pass.note = -5;
    pass.micro = 12;
    pass.flags = engine::notecycle::kOwnVelocity;
    pass.velocity = 40;
    pass.chord = { 1, 1, 1 }; // not taken: no chord flag
    pass.locks[5] = 99;
    pass.locks[6] = 0;

    const Step two = engine::notecycle::played (*step, 2);
    EXPECT_EQ (two.pitch, -5);
    EXPECT_EQ (two.micro, 12);
    EXPECT_EQ (two.velocity, 40);
    EXPECT_EQ (two.chord, (std::array<std::int8_t, 3> { 4, 7, 0 }));
    EXPECT_EQ (two.locks[2], 10);
    EXPECT_EQ (two.locks[5], 99);
    EXPECT_EQ (two.locks[6], 0);

    pass.note = engine::notecycle::kStepNote;
    pass.flags = engine::notecycle::kOwnChord;
    const Step keep = engine::notecycle::played (*step, 2);
    EXPECT_EQ (keep.pitch, 3);
    EXPECT_EQ (keep.velocity, 90);
    EXPECT_EQ (keep.chord, (std::array<std::int8_t, 3> { 1, 1, 1 }));

    for (int passNumber : { 0, 1, 9, -3 })
        EXPECT_TRUE (engine::notecycle::played (*step, passNumber) == *step) << passNumber << ": empty or no pass";
}

TEST (NoteCycle, AnyLockedLooksIntoUsedPassesOnly)
{
    auto step = std::make_unique<Step>();
    EXPECT_FALSE (engine::notecycle::anyLocked (*step));
    step->cycle.passes[4].locks[9] = 3; // the pass is empty
    EXPECT_FALSE (engine::notecycle::anyLocked (*step));
    step->cycle.passes[4].note = 0;
    EXPECT_TRUE (engine::notecycle::anyLocked (*step));
    step->cycle.passes[4].note = engine::notecycle::kEmptyPass;
    step->locks[0] = 0;
    EXPECT_TRUE (engine::notecycle::anyLocked (*step));
}
} // namespace
