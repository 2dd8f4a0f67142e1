#include "TrackTestMachines.h"

#include <gtest/gtest.h>

namespace
{
using namespace tracktest;
using engine::Track;

constexpr float kNeutral = 100.0f / 127.0f;
const std::array<std::int8_t, 3> kNoChord {};

// A track whose machine gates every note on its own (ids handed to the voice).
std::unique_ptr<Track> gatedTrack()
{
    return makeTrack (gated);
}

TEST (TrackGates, GateIdsCountFromTwoAndChordNotesShareOne)
{
    auto t = gatedTrack();
    Voice& v = *voice (*t, 0);
    for (int i = 0; i < 3; ++i)
    {
        t->triggerNote ((std::int16_t) (60 + i * 4), kNeutral, 1.0f, 1.0f, true);
        t->armGate (1000.0);
    }
    t->triggerNote (72, kNeutral, 1.0f, 1.0f, true);
    t->armGate (2000.0);
    ASSERT_EQ (v.tagged, 4u);
    EXPECT_EQ (v.tags[0], 2u);
    EXPECT_EQ (v.tags[1], 2u) << "the chord's notes share one gate";
    EXPECT_EQ (v.tags[2], 2u);
    EXPECT_EQ (v.tags[3], 3u) << "another length gets a new id";
    EXPECT_EQ (t->gateCount, 2u);

    // A new block forgets the last gate: the same length then gets a new id.
    Block b (16);
    render (*t, b);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, true);
    t->armGate (984.0);
    EXPECT_EQ (v.tags[4], 4u);

    // The counter wraps back to 2, never handing out 0 or 1.
    t->gateCounter = 0xFFFFFFFFu;
    render (*t, b);
    t->armGate (500.0);
    EXPECT_EQ (v.tags[5], 2u);
}

TEST (TrackGates, TheThirtyThirdGateStealsTheOneThatEndsSoonest)
{
    auto t = gatedTrack();
    Voice& v = *voice (*t, 0);
    Block b (1);
    for (unsigned i = 0; i < engine::kNoteGates; ++i)
    {
        render (*t, b); // a new block each time, so that no two notes share a gate
        t->triggerNote (60, kNeutral, 1.0f, 1.0f, true);
        t->armGate (i == 17 ? 50.0 : 1000.0 + i);
    }
    ASSERT_EQ (t->gateCount, 32u);
    ASSERT_EQ (v.gateReleases, 0u);
    const unsigned soonestId = t->noteGates[17].id;

    render (*t, b);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, true);
    t->armGate (3000.0);
    ASSERT_EQ (v.gateReleases, 1u);
    EXPECT_EQ (v.released[0], soonestId) << "the voice closest to its end is released at once";
    EXPECT_EQ (t->noteGates[17].remaining, 3000.0);
    EXPECT_EQ (t->gateCount, 32u);

    // Gates run out during rendering and release their voice by id.
    v.on = true;
    Block longBlock (2100);
    render (*t, longBlock);
    EXPECT_GT (v.gateReleases, 1u);
    EXPECT_EQ (t->gateCount, 1u) << "only the 3000-sample gate still runs";
}

TEST (TrackGates, PlainMachinesGateTheirSlot)
{
    auto t = makeTrack (poly);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    t->armGate (0.2);
    EXPECT_EQ (t->slotRelease[0], 1.0) << "at least one sample";
    Block b (1);
    render (*t, b);
    EXPECT_EQ (t->slotRelease[0], -1.0);
    EXPECT_EQ (voice (*t, 0)->releases, 1);
}

TEST (TrackGates, KeyReleasesWaitForTheirDelayAndAFullQueueLetsGoAtOnce)
{
    struct Case
    {
        double delay;
        unsigned block;
        int renderOfRelease;
    };
    const Case cases[] = { { 1.0, 64, 2 }, { 100.0, 64, 3 }, { 0.0, 64, 2 }, { 64.0, 64, 2 }, { 65.0, 64, 3 } };
    for (const Case& c : cases)
    {
        auto t = makeTrack (wide); // sustains: a key release ends its note
        t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
        t->releaseNoteAfter (60, c.delay);
        Block b (c.block);
        int released = 0;
        for (int r = 1; r <= 4 && released == 0; ++r)
        {
            render (*t, b);
            if (voice (*t, t->current)->releases > 0)
                released = r;
        }
        EXPECT_EQ (released, c.renderOfRelease) << "delay " << c.delay;
        EXPECT_EQ (t->keyReleaseCount, 0);
    }

    auto t = makeTrack (wide);
    for (int i = 0; i < 8; ++i)
        t->releaseNoteAfter ((std::int16_t) (40 + i), 500.0);
    EXPECT_EQ (t->keyReleaseCount, 8);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    t->releaseNoteAfter (60, 500.0);
    EXPECT_EQ (voice (*t, t->current)->releases, 1) << "the ninth key is let go at once";
}

TEST (TrackGates, LettingGoClosesTheCurveGateOnlyForTheTriggeringKey)
{
    auto t = makeTrack (wide);
    engine::TrigBoard board;
    t->trigBoard = &board;
    t->index = 1;
    t->position = 2.0;
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    t->position = 3.5;
    t->letGoOfKey (62);
    EXPECT_EQ (t->gateEnd, -1.0f) << "another key";
    t->letGoOfKey (-1);
    EXPECT_EQ (t->gateEnd, 1.5f);
    EXPECT_EQ (board.gateFrom[1], 2.0);
    EXPECT_EQ (board.gateBeats[1], 1.5f);
    t->position = 4.0;
    t->curveNoteOff (60);
    EXPECT_EQ (t->gateEnd, 1.5f) << "closed once";

    t->triggerNote (64, kNeutral, 1.0f, 1.0f, false);
    t->tempo = 120.0;
    t->setCurveGate (24000.0); // half a second at 120 bpm: one beat
    EXPECT_FLOAT_EQ (t->gateEnd, 1.0f);
    EXPECT_EQ (board.gateFrom[1], 4.0);

    // A sustaining machine releases the slots that play the key.
    t->letGoOfKey (64);
    EXPECT_EQ (voice (*t, t->current)->releases, 1);
    EXPECT_EQ (t->slotNotes[t->current], -1);
}

TEST (TrackGates, HeldRecordMatchesTheSameStepOfTheSamePattern)
{
    auto t = makeTrack (poly);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    t->armGate (1200.0);
    t->rememberHeld (5, 77, 60, kNoChord, false, 1u << t->current);
    EXPECT_EQ (t->heldGate, 0u) << "a plain machine has no note gate";

    const double margin = 100.0;
    EXPECT_TRUE (t->holdsOver (5, 77, 60, kNoChord, false, margin));
    EXPECT_FALSE (t->holdsOver (6, 77, 60, kNoChord, false, margin)) << "another step";
    EXPECT_FALSE (t->holdsOver (5, 78, 60, kNoChord, false, margin)) << "another pattern";
    EXPECT_FALSE (t->holdsOver (5, 77, 62, kNoChord, false, margin)) << "another note";
    EXPECT_FALSE (t->holdsOver (5, 77, 60, { 4, 0, 0 }, false, margin)) << "another chord";

    // The hold fails once the gate ends within the margin.
    Block b (1100);
    render (*t, b);
    EXPECT_EQ (t->slotRelease[t->current], 100.0);
    EXPECT_FALSE (t->holdingFrom (5, 77, margin));
    EXPECT_TRUE (t->holdingFrom (5, 77, 99.0));

    // Holding over gives the held note a new gate length and starts a trigger without a new note.
    t->position = 8.0;
    t->holdOver (false, 3000.0);
    EXPECT_EQ (t->slotRelease[t->current], 3000.0);
    EXPECT_EQ (t->trigPosition, 8.0);
    EXPECT_EQ (t->trigNote, -1);
    EXPECT_EQ (t->heldStep, 5) << "the held record stays";
}

TEST (TrackGates, TiesHoldTheNoteAcrossStepsUntilTheyEnd)
{
    auto t = gatedTrack();
    Voice& v = *voice (*t, 0);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    t->holdTie();
    t->rememberHeld (2, 9, 60, kNoChord, true, 1u << t->current);
    EXPECT_EQ (t->tieSlots, 1u);
    EXPECT_EQ (v.tags[0], engine::kTieGate);
    EXPECT_EQ (t->heldGate, engine::kTieGate);
    EXPECT_TRUE (t->continuesTie (60, kNoChord, 10.0));
    EXPECT_FALSE (t->continuesTie (61, kNoChord, 10.0));

    t->continueTie (true, 0.0, 3, 9);
    EXPECT_EQ (t->heldStep, 3);
    EXPECT_EQ (t->tieRemaining, -1.0);
    EXPECT_TRUE (t->continuesTie (60, kNoChord, 10.0));

    // An untied continuation ends the tie by itself after its length.
    t->continueTie (false, 300.0, 4, 9);
    EXPECT_EQ (t->tieRemaining, 300.0);
    Block b (256);
    render (*t, b);
    EXPECT_EQ (t->tieSlots, 1u);
    render (*t, b);
    EXPECT_EQ (t->tieSlots, 0u);
    EXPECT_EQ (v.gateReleases, 1u);
    EXPECT_EQ (v.released[0], engine::kTieGate);

    // endTie with no tied slot only resets the countdown.
    t->tieRemaining = 50.0;
    t->endTie();
    EXPECT_EQ (t->tieRemaining, -1.0);
    EXPECT_EQ (v.gateReleases, 1u);
}
} // namespace
