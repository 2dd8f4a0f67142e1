#include "processor/ProcessorEdit.h"
#include "processor/StandInFold.h"
#include "processor/MidiOutTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace pf = compose::patternfold;

struct Fixture
{
    Fixture()
    {
        midiouttest::useScratchHome();
        owned = std::make_unique<Processor>();
        for (int t = 0; t < 8; ++t)
        {
            track (t).base = 60;
            for (auto& s : track (t).steps)
                s = engine::Step {};
        }
        auto& seq = p().graph->shell.sequencer;
        seq.samplesPerStep = 6000.0;
        seq.tempo = 120.0f;
        seq.origin = 0.0;
        seq.recordLive = 1;
    }
    ~Fixture() { standinfold::replacement = nullptr; }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned;
    Processor& p() { return *owned; }
    engine::Track& track (int t) { return p().graph->shell.tracks[(std::size_t) t]; }
    engine::Sequencer& seq() { return p().graph->shell.sequencer; }
    juce::String message() { return p().shownMessage().text; }

    // One block of the take at a position in sixteenths.
    void blockAt (double steps, bool playing = true)
    {
        seq().playing = playing ? 1 : 0;
        seq().now = steps * seq().samplesPerStep;
        p().runFoldTake (512);
    }
    void note (int t, int pitch, double from, double to)
    {
        p().foldTakeNoteOn (t, pitch, 0.8f, from);
        p().foldTakeNoteOff (t, pitch, to);
    }
    void startFolding (double at)
    {
        p().setRecordMode (Processor::RecordMode::fold);
        blockAt (at);
    }
};

// The spans each fold was asked for, by track base note.
std::vector<std::int64_t> spans;
pf::Result recordSpan (const std::vector<compose::Note>&, std::int64_t, std::int64_t end, const pf::Receiver&, int)
{
    spans.push_back (end);
    pf::Result r;
    r.ok = true;
    r.passes = 1;
    return r;
}
} // namespace

TEST (FoldTake, ATakeRunsWhileRecordingPlaysAndFoldsWhenTheTransportStops)
{
    Fixture f;
    f.p().setRecordMode (Processor::RecordMode::fold);
    EXPECT_EQ (f.message(), "RECORD: FOLD INTO CYCLES");
    f.blockAt (0.0);
    EXPECT_EQ (f.p().foldTake->phase.load(), 1);
    EXPECT_EQ (f.seq().captureOn, 1);

    // Two bars: step 0 plays 60 in the first and 62 in the second; step 4 plays 64 in both.
    f.note (0, 60, 0.0, 1.0);
    f.note (0, 64, 4.0, 5.0);
    f.note (0, 62, 16.0, 17.0);
    f.note (0, 64, 20.0, 21.0);
    EXPECT_EQ (f.p().foldTake->marks[0].load(), (1u << 0) | (1u << 4));
    EXPECT_EQ (f.p().foldTake->stepPitch[0][0], 2);
    f.blockAt (31.0);
    f.blockAt (32.0, false);
    EXPECT_EQ (f.p().foldTake->phase.load(), 2);

    // A note while the take waits is ignored; so is a new start.
    f.note (0, 70, 33.0, 34.0);
    f.blockAt (33.0);
    EXPECT_EQ (f.p().foldTake->counts[0], 4u);
    EXPECT_EQ (f.p().foldTake->phase.load(), 2);

    const auto edits = f.p().editCount.load();
    f.p().serviceFoldTake();
    EXPECT_EQ (f.message(), "FOLDED INTO CYCLES: T1 2x16");
    EXPECT_GT (f.p().editCount.load(), edits);
    EXPECT_EQ (f.p().foldTake->phase.load(), 0);
    EXPECT_EQ (f.p().foldTake->marks[0].load(), 0);
    const auto& s0 = f.track (0).steps[0];
    EXPECT_EQ (s0.trig, 1);
    EXPECT_EQ (s0.pitch, 0);
    EXPECT_EQ (s0.cycle.count, 2);
    EXPECT_EQ (s0.cycle.order[1], 2);
    EXPECT_EQ (s0.cycle.passes[0].note, 2);
    const auto& s4 = f.track (0).steps[4];
    EXPECT_EQ (s4.pitch, 4);
    EXPECT_EQ (s4.cycle, engine::notecycle::Cycle {}) << "the same note every pass needs no cycle";
    EXPECT_EQ (f.track (0).steps[1].trig, 0);

    // Switching recording off while playing also ends the take.
    f.blockAt (40.0);
    EXPECT_EQ (f.p().foldTake->phase.load(), 1);
    f.note (2, 67, 40.0, 41.0);
    f.seq().recordLive = 0;
    f.blockAt (41.0);
    EXPECT_EQ (f.p().foldTake->phase.load(), 2);
}

TEST (FoldTake, TheFoldStartsAtTheBarOfTheTakeAndCountsItsBars)
{
    struct Case
    {
        double start, stoppedAt;
        std::int64_t bars;
    };
    // Bar start 32: a take stopped 2.2 bars later spans 2 bars, 2.3 bars later 3.
    const Case cases[] = { { 37.5, 32.0 + 2.2 * 16.0, 2 }, { 37.5, 32.0 + 2.3 * 16.0, 3 }, { 37.5, 40.0, 1 } };
    for (const auto& c : cases)
    {
        Fixture f;
        spans.clear();
        standinfold::replacement = recordSpan;
        f.startFolding (c.start);
        EXPECT_EQ (f.p().foldTake->takeStart, c.start);
        f.note (0, 60, 38.0, 39.0);
        f.note (1, 60, 31.9, 33.0); // before the bar: left out, so track 2 has nothing to fold
        f.blockAt (c.stoppedAt - 512.0 / 6000.0);
        f.blockAt (c.stoppedAt, false);
        EXPECT_NEAR (f.p().foldTake->current, c.stoppedAt, 1e-9);
        f.p().serviceFoldTake();
        ASSERT_EQ (spans.size(), 1u);
        EXPECT_EQ (spans[0], c.bars * 16 * 240) << c.stoppedAt;
        EXPECT_EQ (f.message(), "FOLDED INTO CYCLES: T1 1x16");
    }
}

TEST (FoldTake, MessagesNameEachFoldedTrackAndTheTracksLeftAsTheyWere)
{
    auto byBase = [] (const std::vector<compose::Note>&, std::int64_t, std::int64_t, const pf::Receiver& r, int) {
        pf::Result result;
        result.ok = r.baseNote != 40;
        result.passes = r.baseNote == 50 ? 4 : 2;
        result.length = r.baseNote == 50 ? 8 : 16;
        result.speed = r.baseNote == 50 ? 12 : 2;
        result.steps[3].trig = 1;
        return result;
    };
    {
        Fixture f;
        standinfold::replacement = byBase;
        f.track (2).base = 50;
        f.startFolding (0.0);
        f.note (0, 60, 1.0, 2.0);
        f.note (2, 60, 1.0, 2.0);
        f.blockAt (16.0, false);
        f.p().serviceFoldTake();
        EXPECT_EQ (f.message(), "FOLDED INTO CYCLES: T1 2x16  T3 4x8");
        EXPECT_EQ (f.track (0).speed, 2u);
        EXPECT_EQ (f.track (2).speed, 1u) << "a speed of 10 or more is normal speed";
        EXPECT_EQ (f.track (2).length, 8u);
        EXPECT_EQ (f.track (2).steps[3].trig, 1);
    }
    {
        Fixture f;
        standinfold::replacement = byBase;
        f.track (4).base = 40;
        f.track (6).base = 40;
        f.startFolding (0.0);
        f.note (1, 60, 1.0, 2.0);
        f.note (4, 60, 1.0, 2.0);
        f.note (6, 60, 1.0, 2.0);
        f.blockAt (16.0, false);
        const auto edits = f.p().editCount.load();
        f.p().serviceFoldTake();
        EXPECT_EQ (f.message(), "TAKE TOO LONG TO FOLD (MORE THAN 8 PASSES): T5 T7 LEFT AS IT WAS");
        EXPECT_GT (f.p().editCount.load(), edits) << "track 2 still folded";
    }
    {
        // The stand-in fold itself refuses more than eight passes; a take without notes ends silently.
        Fixture f;
        f.startFolding (0.0);
        f.note (3, 60, 1.0, 2.0);
        f.blockAt (9.0 * 16.0 + 7.9);
        f.blockAt (9.0 * 16.0 + 8.0, false); // nine and a half bars: ten passes
        f.p().serviceFoldTake();
        EXPECT_EQ (f.message(), "TAKE TOO LONG TO FOLD (MORE THAN 8 PASSES): T4 LEFT AS IT WAS");
        EXPECT_EQ (f.track (3).steps[1].trig, 0);
        f.p().flashMessage ("BEFORE");
        f.blockAt (200.0);
        f.blockAt (210.0, false);
        f.p().serviceFoldTake();
        EXPECT_EQ (f.message(), "BEFORE");
        EXPECT_EQ (f.p().foldTake->phase.load(), 0);
    }
}

TEST (FoldTake, NotesTrigsAndArpeggiatorNotesOfTheTakeAreCollected)
{
    Fixture f;
    f.startFolding (0.0);
    auto& take = *f.p().foldTake;

    // A live note through the recording path goes to the take, not to the steps.
    f.seq().now = 5.0 * 6000.0;
    f.p().recordNote (1, 64, 0.5f, -1.0);
    EXPECT_EQ (take.counts[1], 1u);
    EXPECT_EQ (take.notes[1][0].velocity, 64);
    EXPECT_EQ (take.notes[1][0].end, -1.0);
    EXPECT_EQ (f.track (1).steps[5].trig, 0);
    f.p().recordRelease (1, 64, 5.001);
    EXPECT_DOUBLE_EQ (take.notes[1][0].end, 5.0 + 1.0 / 64.0) << "at least 1/64 step";

    // An arpeggiator note is a note of its length, at least 1/16 step.
    f.p().recordArpNote (2, 70, 1.0f, 0.01);
    EXPECT_DOUBLE_EQ (take.notes[2][0].end - take.notes[2][0].start, 1.0 / 16.0);

    // Trigs the sequencer caught become one-step notes at the base note plus their offset.
    auto& seq = f.seq();
    seq.capture[0] = engine::Sequencer::CaptureEntry { 3, 6.25, 1.0f, -2 };
    seq.capture[1] = engine::Sequencer::CaptureEntry { 9, 6.25, 1.0f, 0 };
    seq.captureCount = 2;
    f.blockAt (7.0);
    EXPECT_EQ (seq.captureCount, 0u);
    ASSERT_EQ (take.counts[3], 1u);
    EXPECT_EQ (take.notes[3][0].pitch, 58);
    EXPECT_DOUBLE_EQ (take.notes[3][0].end, 7.25);
    EXPECT_EQ (take.marks[3].load(), 1u << 6);

    // A track takes at most 1024 notes; the rest leave no mark.
    for (int i = 0; i < 1030; ++i)
        f.p().foldTakeNoteOn (5, 60, 1.0f, i < 1024 ? 0.0 : 8.0);
    EXPECT_EQ (take.counts[5], 1024u);
    EXPECT_EQ (take.marks[5].load(), 1u);

    // Held notes end where the take ends.
    f.p().foldTakeNoteOn (6, 60, 1.0f, 7.5);
    f.blockAt (8.0);
    f.blockAt (8.0, false);
    EXPECT_NEAR (take.notes[6][0].end, 8.0 + 512.0 / 6000.0, 1e-9);
}
