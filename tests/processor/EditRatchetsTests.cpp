#include "processor/ProcessorEdit.h"

#include <gtest/gtest.h>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    engine::Step& step (int t, int s) { return p.graph->shell.tracks[(std::size_t) t].steps[s]; }
};

TEST (RatchetEdit, RolledRatchetsHaveTwoOrMoreHitsAndASpanFromTheirCount)
{
    struct Case
    {
        int a, count, span;
    };
    const Case cases[] = { { 0, 2, 1 }, { 0, 3, 1 }, { 0, 32, 11 }, { 1, 32, 8 }, { 3, 4, 1 }, { 0, 24, 8 } };
    for (const auto& c : cases)
        EXPECT_EQ (rolledRatchetSpan (c.a, c.count), c.span) << c.a << " " << c.count;

    juce::Random random (99);
    for (int i = 0; i < 500; ++i)
    {
        const auto r = rollRatchet (random);
        EXPECT_GE (r[0], 2);
        EXPECT_LE (r[0], 32);
        const int space = (std::int8_t) r[1];
        EXPECT_TRUE (space == 0 || (space >= 12 && space <= 55) || (space <= -12 && space >= -51)) << space;
        EXPECT_GE (r[2], 30);
        EXPECT_LE (r[2], 109);
        EXPECT_LE (r[3], 2);
        EXPECT_GE (r[4], rolledRatchetSpan (3, r[0]));
        EXPECT_LE (r[4], rolledRatchetSpan (0, r[0]));
    }
}

TEST (RatchetEdit, PendingRatchetIsWhatGetsAppliedAndThenRenewed)
{
    Fixture f;
    f.p.edits().ratchetRandom.setSeed (7);
    juce::Random twin (7);
    const auto first = rollRatchet (twin);
    const auto second = rollRatchet (twin);

    EXPECT_EQ (f.p.pendingRatchet(), first);
    EXPECT_EQ (f.p.pendingRatchet(), first);
    f.step (3, 4).trig = 0;
    f.p.graph->shell.tracks[3].noteDefaults.velocity = 66;
    f.p.applyPendingRatchet (3, 4);
    const auto& s = f.step (3, 4);
    EXPECT_EQ (s.trig, 1);
    EXPECT_EQ (s.velocity, 66) << "an off step starts from the placed step";
    EXPECT_EQ (s.ratchet, first[0]);
    EXPECT_EQ ((std::uint8_t) s.rspace, first[1]);
    EXPECT_EQ (s.rspan, first[4]);
    EXPECT_EQ (f.p.pendingRatchet(), second);

    // The message ends after the count for a span of 1.
    f.p.edits().pendingRatchet = { 12, 0, 40, 1, 4 };
    f.p.applyPendingRatchet (0, 4);
    EXPECT_EQ (f.p.shownMessage().text, juce::String ("STEP 5  RATCHET  x12  OVER 4 STEPS"));
    f.p.edits().pendingRatchet = { 3, 0, 40, 1, 1 };
    f.p.applyPendingRatchet (0, 4);
    EXPECT_EQ (f.p.shownMessage().text, juce::String ("STEP 5  RATCHET  x3"));
}

TEST (RatchetEdit, EditorEncodersHoldTheirRangesAndGatherSlowTurns)
{
    Fixture f;
    auto& s = f.step (1, 9);
    s.trig = 1;
    EXPECT_FALSE (f.p.ratchetEditorEncoder (0, false, 3.0f)) << "closed";
    f.p.openRatchetEditor (1, 9);

    f.p.ratchetEditorEncoder (0, false, 3.0f);
    EXPECT_EQ (s.ratchet, 2) << "a plain step gets 2 from one detent";
    f.p.ratchetEditorEncoder (0, false, -6.0f);
    EXPECT_EQ (s.ratchet, 2);

    for (int i = 0; i < 9; ++i)
        f.p.ratchetEditorEncoder (1, true, 1.0f);
    EXPECT_EQ (s.rspace, 0);
    f.p.ratchetEditorEncoder (1, true, 1.0f);
    EXPECT_EQ (s.rspace, 1) << "ten fine turns add one";

    f.p.ratchetEditorEncoder (3, false, 40.0f);
    EXPECT_EQ (s.rcurve, 2);
    f.p.ratchetEditorEncoder (4, false, 9.0f);
    EXPECT_EQ (s.rspan, 4);

    // Tail: kind PLAY, then the K:N walk stays within 1:2 .. 16:16.
    f.p.ratchetEditorEncoder (5, false, 6.0f);
    EXPECT_EQ (s.rtail.kind, 2);
    s.rtail.k = 16;
    s.rtail.n = 16;
    f.p.ratchetEditorEncoder (6, false, 3.0f);
    EXPECT_EQ (s.rtail.k, 16);
    EXPECT_EQ (s.rtail.n, 16);
    s.rtail.k = 1;
    s.rtail.n = 2;
    f.p.ratchetEditorEncoder (6, false, -3.0f);
    EXPECT_EQ ((int) s.rtail.k * 100 + s.rtail.n, 102);
    f.p.ratchetEditorEncoder (6, false, 9.0f);
    EXPECT_EQ ((int) s.rtail.k * 100 + s.rtail.n, 203) << "1:2 -> 2:2 -> 1:3 -> 2:3";
    f.p.ratchetEditorEncoder (7, false, 30.0f);
    EXPECT_EQ (s.rfrom, 2) << "tail from is held to the count";

    f.p.removeEditedRatchet();
    EXPECT_EQ (s.ratchet, 1);
    EXPECT_EQ (s.rspan, 4) << "the span is kept";
    EXPECT_EQ (s.rtail.kind, 0);
    EXPECT_EQ (f.p.shownMessage().text, juce::String ("RATCHET REMOVED"));
    EXPECT_FALSE (f.p.ratchetEditorEncoder (0, false, 3.0f));
}

TEST (RatchetEdit, PreparedEntryRatchetIsEditedAndRemovedWhole)
{
    Fixture f;
    f.p.selectedTrack.store (2);
    f.p.edits().ratchetEditorKey.store (60);
    auto& store = f.p.graph->shell.prepared;
    f.p.ratchetEditorEncoder (0, false, 6.0f);
    f.p.ratchetEditorEncoder (4, false, 6.0f);
    EXPECT_EQ (store.key (2, 60).ratchet, 3);
    EXPECT_EQ (store.key (2, 60).rspan, 3);
    EXPECT_EQ (store.key (2, 60).set, 1);
    f.p.removeEditedRatchet();
    EXPECT_EQ (store.key (2, 60).ratchet, 1);
    EXPECT_EQ (store.key (2, 60).rspan, 1);
    EXPECT_EQ (store.key (2, 60).set, 0);
}
} // namespace
