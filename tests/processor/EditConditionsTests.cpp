#include "processor/ProcessorEdit.h"

#include <gtest/gtest.h>

namespace
{
using engine::condition::Condition;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    engine::Step& step (int t, int s) { return p.graph->shell.tracks[(std::size_t) t].steps[s]; }
};

TEST (ConditionEdit, PeekShowsExactlyTheNextRollWhichNeverRepeatsTheCurrentCondition)
{
    Fixture f;
    f.p.narrowRandomConditions = false;
    f.step (2, 4).trig = 1;
    for (int i = 0; i < 50; ++i)
    {
        const Condition before = f.p.conditionAt (2, 4);
        const Condition peeked = f.p.peekRolledCondition (2, 4);
        EXPECT_EQ (f.p.peekRolledCondition (2, 4), peeked) << "peeking changes nothing";
        f.p.randomiseCondition (2, 4);
        const Condition rolled = f.p.conditionAt (2, 4);
        EXPECT_EQ (rolled, peeked);
        EXPECT_FALSE (rolled == before);
    }

    // A roll on a step that is off starts from the track's placed step and plays.
    auto& t = f.p.graph->shell.tracks[5];
    t.noteDefaults.velocity = 55;
    f.step (5, 0).trig = 0;
    f.step (5, 0).velocity = 3;
    f.p.narrowRandomConditions = true;
    f.p.randomiseCondition (5, 0);
    EXPECT_EQ (f.step (5, 0).trig, 1);
    EXPECT_EQ (f.step (5, 0).velocity, 55);
    const auto c = f.step (5, 0).cond;
    EXPECT_TRUE (c.kind == 2 || c.kind == 3) << "the tame randomiser plays or skips";
    char text[16];
    engine::condition::label (c, text, sizeof (text));
    EXPECT_EQ (f.p.shownMessage().text, "STEP 1  " + juce::String (text));
}

TEST (ConditionEdit, ExactRollStoresTheGivenConditionAndMovesTheRandomiserAlike)
{
    Fixture a, b;
    a.step (0, 0).trig = 1;
    b.step (0, 0).trig = 1;
    const Condition given { 1, 77, 4, 4 };
    a.p.randomiseCondition (0, 0);
    b.p.rollConditionExactly (0, 0, given);
    EXPECT_EQ (b.p.conditionAt (0, 0), given);
    EXPECT_EQ (b.p.shownMessage().text, juce::String ("STEP 1  CHANCE 77%"));
    EXPECT_EQ (a.p.edits().randomiser.state, b.p.edits().randomiser.state);
    EXPECT_EQ (a.p.conditionAt (9, 0), Condition {}) << "out of range gives the default";
}

TEST (ConditionEdit, KindEncoderStepsOverKickOnTheFirstTrackOnly)
{
    Fixture f;
    struct Case
    {
        int track, from;
        float delta;
        int expected;
    };
    const Case cases[] = {
        { 0, 10, 3.0f, 13 }, { 0, 13, -3.0f, 10 }, { 3, 10, 3.0f, 11 }, { 3, 13, -3.0f, 12 },
        { 3, 16, 6.0f, 16 }, { 3, 0, -3.0f, 0 },   { 3, 4, 2.9f, 4 },   { 3, 4, 9.0f, 7 },
    };
    for (const auto& c : cases)
    {
        f.p.openConditionEditor (c.track, 6);
        f.p.edits().kindTurn = 0.0f;
        f.step (c.track, 6).cond = { (std::uint8_t) c.from, 50, 4, 4 };
        EXPECT_TRUE (f.p.conditionEditorEncoder (0, c.delta));
        EXPECT_EQ (f.p.conditionAt (c.track, 6).kind, c.expected) << c.track << " " << c.from << " " << c.delta;
    }
    f.p.closeEditors();
    EXPECT_FALSE (f.p.conditionEditorEncoder (0, 3.0f));
}

TEST (ConditionEdit, ValueEncodersHoldTheirRanges)
{
    Fixture f;
    f.p.openConditionEditor (1, 2);
    auto& c = f.step (1, 2).cond;

    c = { 2, 50, 8, 5 };
    f.p.conditionEditorEncoder (1, -15.0f);
    EXPECT_EQ (c.n, 3);
    EXPECT_EQ (c.k, 3) << "K is held to the new N";
    f.p.conditionEditorEncoder (2, 30.0f);
    EXPECT_EQ (c.k, 3);
    f.p.conditionEditorEncoder (2, -3.0f);
    EXPECT_EQ (c.k, 2);

    c = { 1, 99, 4, 4 };
    f.p.conditionEditorEncoder (1, 5.0f);
    EXPECT_EQ (c.a, 99);
    f.p.conditionEditorEncoder (1, -0.6f);
    EXPECT_EQ (c.a, 99) << "less than a whole unit does nothing";
    f.p.conditionEditorEncoder (1, -2.7f);
    EXPECT_EQ (c.a, 97);

    // The chance hold: percent by whole units, length by detents of 4.
    f.p.edits().holdEditorOpen.store (true);
    f.p.setChanceHold ({ 1, 3, 1234 });
    f.p.holdEditorEncoder (0, -4.0f);
    f.p.holdEditorEncoder (1, 8.0f);
    EXPECT_EQ (f.p.chanceHold().percent, 1);
    EXPECT_EQ (f.p.chanceHold().length, 3);
    f.p.holdEditorEncoder (1, -4.0f);
    f.p.holdEditorEncoder (0, 20.5f);
    EXPECT_EQ (f.p.chanceHold().length, 2);
    EXPECT_EQ (f.p.chanceHold().percent, 21);
    EXPECT_EQ (f.p.chanceHold().seed, 1234u);
}
} // namespace
