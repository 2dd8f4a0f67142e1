// Live trigs and their recording, ratchets played live, auditions of a step,
// closing open notes and the upkeep of the queue.

#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using seqtest::kStep;
using seqtest::kTick;
using seqtest::Rig;
using Pending = engine::Sequencer::Pending;

Pending& queue (Rig& rig, unsigned track, double time, int key, bool release = false)
{
    Pending p;
    p.track = track;
    p.time = time;
    p.key = key;
    p.release = release ? 1 : 0;
    p.velocity = release ? 0.0f : 0.7f;
    rig.seq.pending.push_back (p);
    return rig.seq.pending.back();
}

TEST (LiveRatchet, QueuesTheHitsAfterTheFirstWithinOneSixteenth)
{
    struct Case
    {
        std::uint8_t count;
        std::size_t hits;
    };
    for (const Case c : { Case { 12, 7 }, Case { 8, 7 }, Case { 3, 2 }, Case { 2, 1 }, Case { 1, 0 }, Case { 0, 0 } })
    {
        Rig rig;
        rig.seq.liveRatchet (2, 0.8f, 100, -3, c.count, 0, 0, 0, 0.0f);
        const auto hits = rig.queued (2);
        ASSERT_EQ (hits.size(), c.hits) << (int) c.count;
        const unsigned n = std::min<unsigned> (c.count, 8);
        for (std::size_t j = 0; j < hits.size(); ++j)
        {
            EXPECT_DOUBLE_EQ (hits[j].time, 100 + kStep * (double) (j + 1) / n);
            EXPECT_EQ (hits[j].key, -1);
            EXPECT_EQ (hits[j].note, -3);
            EXPECT_EQ (hits[j].timed, 0);
        }
    }

    Rig rig;
    rig.seq.liveRatchet (0, 1.0f, 0, 0, 3, 0, 127, 0, 0.5f);
    const auto hits = rig.queued (0);
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_FLOAT_EQ (hits[0].velocity, 0.5f);
    EXPECT_FLOAT_EQ (hits[1].velocity, 0.0f);
    EXPECT_EQ (hits[0].timed, 1);
    EXPECT_FLOAT_EQ (hits[0].length, 0.5f);
    rig.seq.liveRatchet (9, 1.0f, 0, 0, 4, 0, 0, 0, 0.0f);
    EXPECT_EQ (rig.seq.pending.size(), 2u) << "tracks above 7 are ignored";
}

TEST (LiveTrig, RecordedNotesLandOnTheNearestStep)
{
    struct Case
    {
        double into; // of a track step
        unsigned speed;
        unsigned step;
    };
    const Case cases[] = { { 0.4, 1, 0 }, { 0.6, 1, 1 }, { 2.4, 1, 2 }, { 0.6, 2, 1 }, { 15.7, 1, 0 } };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.track (0).speed = c.speed;
        rig.seq.recordLive = 1;
        rig.seq.start();
        const double trackStep = kStep * engine::pattern::ticksPerStep (c.speed) / 6.0;
        rig.seq.liveTrig (0, 0.5f, (std::uint32_t) std::lround (c.into * trackStep), 0, true);
        rig.block();
        for (unsigned s = 0; s < 16; ++s)
            EXPECT_EQ (rig.step (0, s).trig, s == c.step ? 1 : 0) << c.into << " step " << s;
        EXPECT_EQ (rig.step (0, c.step).velocity, 64);
    }

    // Not recorded: notes without the record flag, and with the fold take on,
    // notes go to the capture instead.
    Rig rig;
    rig.seq.recordLive = 1;
    rig.seq.start();
    rig.seq.liveTrig (0, 0.5f, 0, 0, false);
    rig.seq.captureOn = 1;
    rig.seq.liveTrig (3, 0.9f, 3000, 5, true);
    rig.block();
    for (unsigned s = 0; s < 16; ++s)
        EXPECT_EQ (rig.step (0, s).trig, 0);
    ASSERT_EQ (rig.seq.captureCount, 1u);
    EXPECT_EQ (rig.seq.capture[0].track, 3u);
    EXPECT_DOUBLE_EQ (rig.seq.capture[0].position, 0.5);
    EXPECT_EQ (rig.seq.capture[0].note, 5);
}

TEST (CloseOpen, ATieEndsWithOneReleaseAndItsLocksWithAnother)
{
    for (const bool locks : { false, true })
    {
        Rig rig;
        auto& o = rig.seq.open[1];
        o.tie = 1;
        o.locksOpen = locks ? 1 : 0;
        o.step = 3;
        o.time = 100.0;
        rig.seq.closeOpen (1, 10000.0, true, engine::Sequencer::kNoKey);
        EXPECT_TRUE (rig.seq.open[1].empty());
        const auto rel = rig.queued (1, true);
        ASSERT_EQ (rel.size(), locks ? 2u : 1u);
        for (const auto& r : rel)
            EXPECT_DOUBLE_EQ (r.time, 9999.0);
        EXPECT_EQ (rel.back().endTie, 1);
        if (! locks)
            continue;
        EXPECT_EQ (rel[0].endTie, 0);
        EXPECT_EQ (rel[0].key, 3);
        // A later close moves the locks' release, never the tie's end.
        rig.seq.closeOpen (1, 5000.0, false, engine::Sequencer::kNoKey);
        const auto moved = rig.queued (1, true);
        EXPECT_DOUBLE_EQ (moved[0].time, 4999.0);
        EXPECT_DOUBLE_EQ (moved[1].time, 9999.0);
    }
}

TEST (CloseOpen, AReleaseComesForwardButNeverBeforeItsOwnNote)
{
    struct Case
    {
        double close;
        std::uint32_t keep;
        double at;
        std::uint8_t keepKey;
    };
    const Case cases[] = {
        { 6000.0, engine::Sequencer::kNoKey, 5999.0, 0 },
        { 2000.0, engine::Sequencer::kNoKey, 3001.0, 0 },
        { 9000.0, engine::Sequencer::kNoKey, 8000.0, 0 }, // never later
        { 6000.0, 2, 5999.0, 1 },
        { 6000.0, 4, 5999.0, 0 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        queue (rig, 0, 3000.0, 2);
        queue (rig, 0, 8000.0, 2, true);
        rig.seq.closeOpen (0, c.close, false, c.keep);
        const auto rel = rig.queued (0, true);
        ASSERT_EQ (rel.size(), 1u);
        EXPECT_DOUBLE_EQ (rel[0].time, c.at) << c.close;
        EXPECT_EQ (rel[0].keepKey, c.keepKey) << c.keep;
    }

    // The rest of an arpeggio (timed keyed notes) at or after the close goes.
    Rig rig;
    queue (rig, 0, 1000.0, 5).timed = 1;
    queue (rig, 0, 3000.0, 5).timed = 1;
    queue (rig, 0, 3000.0, 5);
    rig.seq.closeOpen (0, 2000.0, false, engine::Sequencer::kNoKey);
    const auto left = rig.queued (0);
    ASSERT_EQ (left.size(), 2u);
    EXPECT_DOUBLE_EQ (left[0].time, 1000.0);
    EXPECT_EQ (left[1].timed, 0);
}

TEST (Audition, PlaysAStepOfTheLoopWithItsPassAndNeverLeavesANoteOpen)
{
    // A step outside the loop plays nothing.
    Rig outside;
    outside.track (0).start = 4;
    outside.track (0).length = 4;
    outside.step (0, 0).trig = 1;
    const auto none = outside.seq.auditionStep (outside.tracks(), 0, 0, 0, 0);
    EXPECT_EQ (none.scheduled, 0);
    EXPECT_TRUE (outside.seq.pending.empty());
    EXPECT_EQ (outside.seq.auditionStep (outside.tracks(), 9, 0, 0, 0).scheduled, 0);

    // Stopped: at once, with the pass asked for and lengths of at most four steps.
    struct Case
    {
        const char* what;
        std::uint8_t len;
        unsigned nextTrig; // step of the next trig after step 2
        float length;
    };
    const Case cases[] = {
        { "a tie lasts to the next trig", engine::notelength::kTie, 5, 3.0f },
        { "a far tie lasts four steps", engine::notelength::kTie, 12, 4.0f },
        { "eight steps are cut to four", 12, 12, 4.0f },
        { "two steps stay two", 8, 12, 2.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& s = rig.step (0, 2);
        s.trig = 1;
        s.len = c.len;
        s.locks[0] = 10;
        s.cycle.count = 2;
        s.cycle.order = { 1, 2, 1, 1, 1, 1, 1, 1 };
        s.cycle.passes[0].note = 12;
        rig.step (0, c.nextTrig).trig = 1;
        const auto a = rig.seq.auditionStep (rig.tracks(), 0, 2, 1, 0);
        EXPECT_EQ (a.scheduled, 1) << c.what;
        EXPECT_EQ (a.aligned, 0) << c.what;
        const auto notes = rig.queued (0);
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_EQ (notes[0].note, 12) << c.what << ": pass 1 plays the cycle's first pass";
        EXPECT_EQ (notes[0].audition, 1) << c.what;
        EXPECT_EQ (notes[0].tie, 0) << c.what;
        EXPECT_FLOAT_EQ (notes[0].length, c.length) << c.what;
        EXPECT_TRUE (rig.seq.open[0].empty()) << c.what;
        EXPECT_EQ (rig.seq.auditionPass, -1);
        EXPECT_EQ (rig.seq.prev[0], 0) << "an audition leaves the runtime state alone";
    }

    // Playing: it waits for the track's next step.
    Rig rig;
    rig.step (0, 2).trig = 1;
    rig.seq.start();
    rig.runTo (10000);
    const auto a = rig.seq.auditionStep (rig.tracks(), 0, 2, 0, 0);
    EXPECT_EQ (a.aligned, 1);
    EXPECT_EQ (a.tick, 12u); // the step after the block start at 10240
    EXPECT_NEAR (a.seconds, (12000.0 - rig.seq.now) / seqtest::kRate, 1e-9);
    bool found = false;
    for (const auto& p : rig.seq.pending)
        found = found || (p.audition != 0 && p.time == 12000.0);
    EXPECT_TRUE (found);

    // Cancelling removes the audition's notes and keeps its releases.
    Rig cancel;
    cancel.step (0, 1).trig = 1;
    cancel.step (0, 1).locks[4] = 3;
    cancel.seq.auditionStep (cancel.tracks(), 0, 1, 0, 0);
    ASSERT_EQ (cancel.queued (0, true).size(), 1u);
    cancel.seq.cancelAudition (0);
    EXPECT_TRUE (cancel.queued (0).empty());
    EXPECT_EQ (cancel.queued (0, true).size(), 1u);
}

TEST (QueueUpkeep, ForgettingAndDroppingKeepWhatMustStillEnd)
{
    const auto fill = [] (Rig& rig) {
        queue (rig, 1, 500.0, 3);            // a pattern note
        queue (rig, 1, 600.0, 3, true);      // its release
        queue (rig, 1, 700.0, -1);           // a live note without a step
        queue (rig, 1, 800.0, 4).audition = 1;
        queue (rig, 2, 900.0, 5);            // another track
    };
    {
        Rig rig;
        fill (rig);
        rig.seq.forgetQueued (1);
        EXPECT_TRUE (rig.queued (1).empty());
        EXPECT_EQ (rig.queued (1, true).size(), 1u) << "held locks still end";
        EXPECT_EQ (rig.queued (2).size(), 1u);
    }
    {
        Rig rig;
        fill (rig);
        rig.seq.open[1].locksOpen = 1;
        rig.seq.open[1].step = 6;
        rig.seq.dropQueuedHits (1);
        const auto notes = rig.queued (1);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].key, -1);
        EXPECT_EQ (notes[1].audition, 1);
        EXPECT_EQ (rig.queued (1, true).size(), 2u) << "its release and the open note's";
        EXPECT_TRUE (rig.seq.open[1].empty());
        EXPECT_EQ (rig.queued (2).size(), 1u);
        rig.seq.dropQueuedHits (-1);
        EXPECT_TRUE (rig.queued (2).empty());
    }
    {
        Rig rig;
        fill (rig);
        rig.seq.open[2].tie = 1;
        rig.seq.forgetQueued();
        ASSERT_EQ (rig.seq.pending.size(), 1u) << "only the open tie's end";
        EXPECT_EQ (rig.seq.pending[0].endTie, 1);
    }
    {
        Rig rig;
        rig.seq.once[3][4] = 1;
        rig.seq.stepHits[3][4] = 9;
        rig.seq.forgetRuntimeState (3, 4);
        rig.seq.forgetRuntimeState (3, 16);
        rig.seq.forgetRuntimeState (8, 4);
        EXPECT_EQ (rig.seq.once[3][4], 0);
        EXPECT_EQ (rig.seq.stepHits[3][4], 0u);
    }
}

TEST (LiveTrig, ALetGoKeyMarksItsNewestUntimedEntry)
{
    Rig rig;
    rig.seq.liveTrig (0, 0.5f, 0, 2, false);
    rig.seq.liveTrig (0, 0.5f, 10, 2, false);
    rig.seq.liveTimed (0, 0.5f, 20, 2, 1.0f);
    EXPECT_TRUE (rig.seq.tapQueued (0, 2));
    EXPECT_EQ (rig.seq.live[1].keyUp, 1);
    EXPECT_EQ (rig.seq.live[0].keyUp, 0);
    EXPECT_EQ (rig.seq.live[2].keyUp, 0);
    EXPECT_TRUE (rig.seq.tapQueued (0, 2));
    EXPECT_FALSE (rig.seq.tapQueued (0, 2));
    EXPECT_FALSE (rig.seq.tapQueued (1, 2));
    rig.block();
    const auto notes = rig.notes (0);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].current.keyUp, 1);
    EXPECT_EQ (notes[2].current.timed, 1);
    EXPECT_TRUE (rig.seq.live.empty());
}
} // namespace
