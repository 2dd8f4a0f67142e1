#include "engine/NoteCycleEdit.h"

#include <gtest/gtest.h>

namespace
{
using engine::Step;
namespace nc = engine::notecycle;

TEST (NoteCycleEdit, CommitWritesOnlyTheChangedFieldIntoThePass)
{
    Step s;
    s.pitch = 30;
    s.velocity = 90;
    s.trig = 1;
    s.cond = { 2, 50, 4, 1 };

    nc::Edit edit (s, 2);
    edit.value().velocity = 64;
    edit.value().cond = { 3, 50, 3, 3 };
    edit.commit();

    const auto& pass = s.cycle.passes[1];
    EXPECT_EQ (pass.flags, nc::Field::velocity);
    EXPECT_EQ (pass.velocity, 64);
    EXPECT_EQ (pass.note, 24) << "made with the step's pitch held to -24..24";
    EXPECT_EQ (pass.locks, Step {}.locks);
    EXPECT_TRUE (s.cycle.passes[0].empty());
    // Trig, condition and arpeggiator fields go into the step, not the pass.
    EXPECT_EQ (s.cond, (engine::condition::Condition { 3, 50, 3, 3 }));
    EXPECT_EQ (s.velocity, 90);

    // A later commit writes only later changes.
    edit.value().accent = 40;
    edit.commit();
    EXPECT_EQ (s.cycle.passes[1].flags, nc::Field::velocity | nc::Field::accent);
    EXPECT_EQ (nc::played (s, 2).accent, 40);
    EXPECT_EQ (nc::played (s, 2).velocity, 64);
}

TEST (NoteCycleEdit, CommitHoldsLocksPitchAndStepEditsStayDirect)
{
    Step s;
    nc::Edit edit (s, 5);
    edit.value().locks[3] = 200;
    edit.value().locks[4] = -5;
    edit.value().locks[5] = 17;
    edit.value().pitch = -40;
    edit.commit();
    const auto& pass = s.cycle.passes[4];
    EXPECT_EQ (pass.locks[3], 127);
    EXPECT_EQ (pass.locks[4], -1);
    EXPECT_EQ (pass.locks[5], 17);
    EXPECT_EQ (pass.note, -24);
    EXPECT_EQ (pass.flags, 0) << "pitch and locks override by their values, not by bits";
    EXPECT_EQ (s.locks[3], -1);

    // Pass 0 (or any number outside 1..8) edits the step itself; commit does nothing more.
    Step own;
    nc::Edit direct (own, 9);
    direct.value().velocity = 12;
    direct.commit();
    EXPECT_EQ (own.velocity, 12);
    EXPECT_TRUE (std::all_of (own.cycle.passes.begin(), own.cycle.passes.end(), [] (const nc::Pass& p) { return p.empty(); }));
}

TEST (NoteCycleEdit, PitchOfAnUnsetPassIsMadeFromTheStepThenHeld)
{
    struct Case
    {
        int pass, stepPitch, rel, expectStep, expectPass;
    };
    const Case cases[] = {
        { 3, 30, 10, 30, 10 },     { 3, 30, 300, 30, 24 },   { 3, 0, -200, 0, -24 },
        { 0, 5, -200, -127, -128 }, { 0, 5, 300, 127, -128 }, { 12, 5, 60, 60, -128 },
    };
    for (const auto& c : cases)
    {
        Step s;
        s.pitch = (std::int8_t) c.stepPitch;
        nc::setPitch (s, c.pass, c.rel);
        EXPECT_EQ (s.pitch, c.expectStep) << c.pass << " " << c.rel;
        EXPECT_EQ (s.cycle.passes[2].note, c.expectPass) << c.pass << " " << c.rel;
    }

    // setValue on an unset pass makes it with the step's pitch held and only the bit.
    Step s;
    s.pitch = -30;
    nc::setValue (s, 1, nc::Field::ratchet, 6);
    EXPECT_EQ (s.cycle.passes[0].note, -24);
    EXPECT_EQ (s.cycle.passes[0].flags, nc::Field::ratchet);
    EXPECT_EQ (nc::played (s, 1).ratchet, 6);
    EXPECT_EQ (s.ratchet, 1);
}

TEST (NoteCycleEdit, ChordToggleHoldsAtMostFourNotes)
{
    Step s;
    s.pitch = 2;
    EXPECT_TRUE (s.toggleChordNote (2)) << "the root changes nothing";
    EXPECT_EQ (s.chord, (std::array<std::int8_t, 3> { 0, 0, 0 }));
    EXPECT_TRUE (s.toggleChordNote (6));
    EXPECT_TRUE (s.toggleChordNote (9));
    EXPECT_TRUE (s.toggleChordNote (14));
    EXPECT_EQ (s.chord, (std::array<std::int8_t, 3> { 4, 7, 12 }));
    EXPECT_EQ (nc::noteCount (s.chord), 4);
    EXPECT_FALSE (s.toggleChordNote (1)) << "a fifth note is refused";
    EXPECT_EQ (s.chord, (std::array<std::int8_t, 3> { 4, 7, 12 }));
    EXPECT_TRUE (s.toggleChordNote (9)) << "a held note toggles off";
    EXPECT_EQ (s.chord, (std::array<std::int8_t, 3> { 4, 0, 12 }));
    EXPECT_TRUE (s.toggleChordNote (1));
    EXPECT_EQ (s.chord, (std::array<std::int8_t, 3> { 4, -1, 12 }));
    EXPECT_FALSE (s.toggleChordNote (200)) << "an interval outside -127..127";
}
} // namespace
