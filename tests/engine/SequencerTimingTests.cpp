// The sequencer's clock and step scheduling: tick lengths, tempo limits, where
// steps of each speed and micro timing sound, early scheduling of slow tracks'
// negative micro timing, delivery order, open notes, muted and chained tracks,
// aligned starts, determinism and a block path that never allocates.

#include "AllocationCounter.h"
#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using seqtest::kStep;
using seqtest::kTick;
using seqtest::Rig;

TEST (SequencerClock, StepAndTickLengthsFollowRateAndTempoWithinLimits)
{
    struct Case
    {
        float rate, bpm;
        float tempo;
        double step;
    };
    const Case cases[] = {
        { 44100.0f, 120.0f, 120.0f, 5512.5 },
        { 48000.0f, 120.0f, 120.0f, 6000.0 },
        { 44100.0f, 10.0f, 20.0f, 44100.0 * 60.0 / 20.0 / 4.0 },
        { 44100.0f, 400.0f, 300.0f, 44100.0 * 60.0 / 300.0 / 4.0 },
    };
    for (const auto& c : cases)
    {
        engine::Sequencer s;
        s.setSampleRate (c.rate);
        s.setTempo (c.bpm);
        EXPECT_FLOAT_EQ (s.tempo, c.tempo) << c.bpm;
        EXPECT_DOUBLE_EQ (s.samplesPerStep, c.step) << c.bpm;
    }
    engine::Sequencer s;
    s.setSampleRate (44100.0f);
    EXPECT_DOUBLE_EQ (s.samplesPerStep / engine::Sequencer::kTicksPerStep, 918.75);
}

TEST (SequencerClock, ATempoChangeWhilePlayingKeepsTheNextTickAndMovesTheOrigin)
{
    Rig rig;
    rig.seq.start();
    for (int i = 0; i < 10; ++i)
        rig.block();
    const double nextTime = rig.seq.nextTickTime;
    const std::uint64_t nextTick = rig.seq.nextTick;
    rig.seq.setTempo (90.0f);
    EXPECT_DOUBLE_EQ (rig.seq.nextTickTime, nextTime);
    EXPECT_DOUBLE_EQ (rig.seq.samplesPerStep, 8000.0);
    EXPECT_DOUBLE_EQ (rig.seq.origin, nextTime - (double) nextTick * 8000.0 / 6.0);
}

TEST (SequencerScheduling, StepsSoundAtTheirTicksForEverySpeedAndMicroTiming)
{
    struct Case
    {
        const char* what;
        unsigned speed;
        unsigned step;
        int micro;
        double time; // of the first note
    };
    const Case cases[] = {
        { "speed 1, step 4", 1, 4, 0, 4 * kStep },
        { "half speed, step 1 at tick 12", 2, 1, 0, 12 * kTick },
        { "triple speed, step 3 at tick 6", 6, 3, 0, 6 * kTick },
        { "quarter speed, step 1 at tick 24", 4, 1, 0, 24 * kTick },
        { "late micro timing", 1, 2, 32, 2 * kStep + kStep / 4 },
        { "early micro timing", 1, 2, -64, 2 * kStep - kStep / 2 },
        { "early micro at half speed", 2, 2, -32, 24 * kTick - 3 * kTick },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.track (0).speed = c.speed;
        rig.step (0, c.step).trig = 1;
        rig.step (0, c.step).micro = (std::int8_t) c.micro;
        rig.seq.start();
        rig.runTo (4 * kStep * 16);
        const auto notes = rig.notes (0);
        ASSERT_FALSE (notes.empty()) << c.what;
        EXPECT_DOUBLE_EQ (notes[0].time, c.time) << c.what;
        EXPECT_EQ (notes[0].key, c.step) << c.what;
    }
}

TEST (SequencerScheduling, SlowTrackWithEarlyMicroIsScheduledAheadOfItsTickAndSoundsOnce)
{
    // 48 ticks per step: micro -64 puts the note 24 ticks early, further back
    // than the look-ahead reaches; it is scheduled with the tick 21 ticks
    // (ceil (24 - 3)) before its own, and its own tick does not fire again.
    Rig rig;
    rig.track (0).speed = 5;
    rig.step (0, 1).trig = 1;
    rig.step (0, 1).micro = -64;
    rig.seq.start();
    const auto queuedKeyOne = [&] {
        int n = 0;
        for (const auto& p : rig.seq.pending)
            n += p.track == 0 && p.key == 1 && p.release == 0;
        return n;
    };
    for (std::uint64_t tick = 0; tick < 27; ++tick)
        rig.seq.scheduleStep (tick, tick * kTick, rig.tracks(), -1);
    EXPECT_EQ (queuedKeyOne(), 0);
    rig.seq.scheduleStep (27, 27 * kTick, rig.tracks(), -1);
    ASSERT_EQ (queuedKeyOne(), 1);
    EXPECT_EQ (rig.seq.earlyTick[0], 48u);
    for (const auto& p : rig.seq.pending)
        if (p.key == 1)
            EXPECT_DOUBLE_EQ (p.time, 24 * kTick);
    for (std::uint64_t tick = 28; tick <= 60; ++tick)
        rig.seq.scheduleStep (tick, tick * kTick, rig.tracks(), -1);
    EXPECT_EQ (queuedKeyOne(), 1) << "the step's own tick does not fire again";

    // The same through the blocks.
    Rig run;
    run.track (0).speed = 5;
    run.step (0, 1).trig = 1;
    run.step (0, 1).micro = -64;
    run.seq.start();
    run.runTo (96 * kTick);
    const auto notes = run.notes (0);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].time, 24 * kTick);
}

TEST (SequencerDelivery, EqualTimesKeepTheOrderInWhichTheyWereQueued)
{
    Rig rig;
    const auto queue = [&] (unsigned track, double time, int key) {
        engine::Sequencer::Pending p;
        p.track = track;
        p.time = time;
        p.key = key;
        p.velocity = 0.5f;
        rig.seq.pending.push_back (p);
    };
    queue (3, 100, 1);
    queue (1, 50, 2);
    queue (1, 100, 3);
    queue (2, 100, 4);
    queue (0, 1000, 5); // a later block
    rig.block();
    ASSERT_EQ (rig.delivered.size(), 4u);
    const std::uint32_t first[] = { 2, 1, 3, 4 };
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ (rig.delivered[i].key, first[i]) << i;

    // Events queued later at the same time come after the one that waited.
    queue (6, 1000, 6);
    queue (7, 600, 7);
    rig.delivered.clear();
    rig.runTo (1100);
    ASSERT_EQ (rig.delivered.size(), 3u);
    EXPECT_EQ (rig.delivered[0].key, 7u);
    EXPECT_EQ (rig.delivered[1].key, 5u);
    EXPECT_EQ (rig.delivered[2].key, 6u);
}

TEST (SequencerScheduling, ATieHoldsItsLocksUntilTheNextTrigAndAMachineChangeEndsIt)
{
    Rig rig;
    rig.step (0, 0).trig = 1;
    rig.step (0, 0).len = engine::notelength::kTie;
    rig.step (0, 0).locks[0] = 50;
    rig.step (0, 4).trig = 1;
    rig.seq.start();
    rig.runTo (5 * kStep);
    const auto notes = rig.notes (0);
    const auto releases = rig.releases (0);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].current.tie, 1);
    ASSERT_EQ (releases.size(), 1u) << "the tie's locks end just before the next trig";
    EXPECT_DOUBLE_EQ (releases[0].time, 4 * kStep - 1);
    EXPECT_EQ (releases[0].current.endTie, 0) << "the next note continues the tie";
    EXPECT_FLOAT_EQ (rig.seq.heldSteps[0][0], 4.0f);

    // Another machine on the track closes the tie at its next step, with its end.
    Rig other;
    other.step (0, 0).trig = 1;
    other.step (0, 0).len = engine::notelength::kTie;
    other.seq.start();
    other.seq.scheduleStep (0, 0.0, other.tracks(), -1);
    EXPECT_EQ (other.seq.open[0].tie, 1);
    other.track (0).machineKind = 5;
    other.seq.scheduleStep (6, 6 * kTick, other.tracks(), -1);
    EXPECT_TRUE (other.seq.open[0].empty());
    const auto ends = other.queued (0, true);
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_EQ (ends[0].endTie, 1);
}

TEST (SequencerScheduling, MutedTracksMarkHitsAndHeardOnesSoundAsSecondary)
{
    Rig rig;
    for (unsigned t : { 2u, 3u })
    {
        rig.step (t, 0).trig = 1;
        rig.step (t, 0).ratchet = 3;
        rig.track (t).muted = 1;
    }
    rig.track (3).heard = 1;
    rig.seq.start();
    rig.block (8000);
    EXPECT_TRUE (rig.notes (2).empty());
    EXPECT_EQ (rig.seq.hitCount[2], 3u);
    EXPECT_EQ (rig.seq.hitOffsets[2][0], 0u);
    const auto heard = rig.notes (3);
    ASSERT_EQ (heard.size(), 3u);
    EXPECT_EQ (heard[0].current.secondary, 1);
    EXPECT_EQ (rig.seq.hitCount[3], 0u);
}

TEST (SequencerScheduling, ChainedTracksTakeTurnsByBars)
{
    Rig rig;
    rig.step (0, 0).trig = 1;
    rig.step (1, 0).trig = 1;
    rig.step (1, 0).len = engine::notelength::kTie;
    rig.seq.relations.next[0] = 1;
    rig.seq.relations.bars[0] = 2;
    rig.seq.start();
    EXPECT_EQ (rig.seq.waitingMask, 0b10);
    rig.runTo (6 * 16 * kStep);
    const double bar = 16 * kStep;
    std::vector<double> zero, one;
    for (const auto& n : rig.notes (0))
        zero.push_back (n.time);
    for (const auto& n : rig.notes (1))
        one.push_back (n.time);
    EXPECT_EQ (zero, (std::vector<double> { 0, bar, 3 * bar, 4 * bar }));
    EXPECT_EQ (one, (std::vector<double> { 2 * bar, 5 * bar }));
    // The tie of track 1 ends at the bar where its turn ends.
    bool ended = false;
    for (const auto& r : rig.releases (1))
        ended = ended || (r.current.endTie == 1 && std::abs (r.time - (3 * bar - 1)) < 1.0);
    EXPECT_TRUE (ended);
}

TEST (SequencerClock, AnAlignedStartPlaysOnFromWhereTheOtherSequencerStands)
{
    Rig a, b;
    for (Rig* r : { &a, &b })
        for (unsigned s = 0; s < 16; ++s)
            r->step (0, s).trig = 1;
    a.seq.start();
    a.runTo (10000);
    const double aNow = a.seq.now;
    a.delivered.clear();
    b.seq.startAlignedTo (a.seq);
    EXPECT_EQ (b.seq.playing, 1);
    EXPECT_LE (b.seq.nextTick, a.seq.nextTick);
    for (int i = 0; i < 100; ++i)
    {
        a.block();
        b.block();
    }
    const auto an = a.notes (0);
    const auto bn = b.notes (0);
    ASSERT_EQ (an.size(), bn.size());
    ASSERT_FALSE (an.empty());
    for (std::size_t i = 0; i < an.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (an[i].time - aNow, bn[i].time) << i;
        EXPECT_EQ (an[i].key, bn[i].key) << i;
    }

    engine::Sequencer stopped;
    b.seq.startAlignedTo (stopped);
    EXPECT_EQ (b.seq.playing, 0);
}

TEST (SequencerClock, BarLineQueriesAnswerZeroOnTheLine)
{
    Rig rig;
    EXPECT_EQ (rig.seq.samplesUntilNextBar(), 0.0) << "stopped";
    rig.seq.start();
    EXPECT_EQ (rig.seq.samplesUntilNextBar(), 0.0);
    rig.block (256);
    EXPECT_DOUBLE_EQ (rig.seq.samplesUntilNextBar(), 16 * kStep - 256);
    EXPECT_DOUBLE_EQ (rig.seq.samplesUntilBarLineStep(), 16 * kStep - 256);
    rig.runTo (16 * kStep);
    EXPECT_DOUBLE_EQ (rig.seq.now, 16 * kStep);
    EXPECT_EQ (rig.seq.samplesUntilNextBar(), 0.0);
    EXPECT_EQ (rig.seq.currentStepAtNow(), 0u);
    EXPECT_EQ (rig.seq.patternIteration(), 1u);
}

// Eight busy tracks: ratchets with tails and falls, chances, locks, ties, a
// walking note cycle, arpeggios, flow, gravity and energy.
void makeBusy (Rig& rig, std::uint64_t patternId)
{
    rig.seq.patternId = patternId;
    rig.seq.gravity.on = 1;
    for (unsigned t = 0; t < 8; ++t)
    {
        auto& track = rig.track (t);
        track.speed = t == 5 ? 5 : (t == 6 ? 2 : 1);
        track.energySequencer.roll = 0.8f;
        rig.seq.energy[t] = t % 2 == 0 ? 0.6f : -0.5f;
        if (t == 4)
        {
            track.flowKnobs = { 0, 1, 2, 3 };
            track.params[0] = track.params[1] = track.params[2] = track.params[3] = 127;
        }
        for (unsigned s = 0; s < 16; ++s)
        {
            auto& st = rig.step (t, s);
            st.trig = (s + t) % 3 != 1;
            st.velocity = (std::uint8_t) (60 + 4 * s);
            st.micro = (std::int8_t) ((int) (s * 7 + t * 5) % 64 - 32);
            st.pitch = (std::int8_t) (s % 5);
            st.ratchet = (std::uint8_t) (1 + (s + t) % 4);
            st.rfall = 90;
            st.rcurve = (std::uint8_t) (s % 3);
            st.rspace = (std::int8_t) (s * 9 % 64 - 32);
            if (s % 4 == 1)
                st.cond = { engine::condition::chance, 50, 4, 4 };
            if (s % 5 == 2)
            {
                st.rtail = { engine::condition::chance, 40, 4, 4 };
                st.rfrom = 3;
            }
            if (s % 3 == 0)
                st.locks[(s + t) % 8] = (std::int16_t) (s * 8);
            if (s == 7)
                st.len = engine::notelength::kTie;
        }
    }
    rig.step (7, 3).arp = 1;
    auto& walking = rig.step (2, 0);
    walking.trig = 1;
    walking.ratchet = 4;
    walking.cycle.roll = 1;
    walking.cycle.count = 3;
    walking.cycle.order = { 1, 0, 2, 1, 1, 1, 1, 1 };
    walking.cycle.passes[0].note = 7;
}

TEST (SequencerDeterminism, TheSameSeedsGiveTheSameEvents)
{
    Rig a, b, c;
    makeBusy (a, 77);
    makeBusy (b, 77);
    makeBusy (c, 78);
    for (Rig* r : { &a, &b, &c })
    {
        r->seq.start();
        r->runTo (4 * 16 * kStep);
    }
    ASSERT_GT (a.delivered.size(), 200u);
    ASSERT_EQ (a.delivered.size(), b.delivered.size());
    for (std::size_t i = 0; i < a.delivered.size(); ++i)
    {
        const auto& x = a.delivered[i];
        const auto& y = b.delivered[i];
        ASSERT_EQ (x.track, y.track) << i;
        ASSERT_EQ (x.time, y.time) << i;
        ASSERT_EQ (x.velocity, y.velocity) << i;
        ASSERT_EQ (x.key, y.key) << i;
        ASSERT_EQ (x.note, y.note) << i;
        ASSERT_EQ (x.release, y.release) << i;
        ASSERT_EQ (x.current.seedSalt, y.current.seedSalt) << i;
    }
    bool differs = a.delivered.size() != c.delivered.size();
    for (std::size_t i = 0; ! differs && i < a.delivered.size(); ++i)
        differs = a.delivered[i].time != c.delivered[i].time || a.delivered[i].key != c.delivered[i].key;
    EXPECT_TRUE (differs) << "another pattern id rolls other chances";
}

TEST (SequencerRealtime, BusyBlocksLiveTrigsAndAuditionsNeverAllocate)
{
    Rig rig;
    makeBusy (rig, 5);
    rig.seq.start();
    std::uint64_t notes = 0;
    auto onNote = [&notes] (std::uint32_t, float, std::uint32_t, const engine::Sequencer::Locks&, std::uint32_t, std::int8_t,
                            float, float) { ++notes; };
    auto onRelease = [&notes] (std::uint32_t, std::uint32_t) { ++notes; };
    const auto run = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            rig.seq.liveTrig (1, 0.8f, 10, 3, true);
            rig.seq.liveRatchet (2, 0.9f, 20, 0, 6, 10, 60, 1, 0.0f);
            if (i % 50 == 0)
                rig.seq.auditionStep (rig.tracks(), 3, 0, 1, 0);
            rig.seq.process (256, rig.tracks(), onNote, onRelease);
        }
    };
    run (400); // warm up
    const auto before = kavrotest::allocations();
    run (1500);
    EXPECT_EQ (kavrotest::allocations(), before);
    EXPECT_GT (notes, 1000u);
}
} // namespace
