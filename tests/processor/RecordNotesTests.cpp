#include "processor/ProcessorEdit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    Fixture()
    {
        for (int t = 0; t < 8; ++t)
        {
            auto& tr = track (t);
            tr.base = 60;
            for (auto& s : tr.steps)
                s = engine::Step {};
        }
        playAt (0.0);
    }
    engine::Track& track (int t) { return p.graph->shell.tracks[(std::size_t) t]; }
    engine::Step& step (int t, int s) { return track (t).steps[s]; }
    // The sequencer playing and recording at a position in sixteenths.
    void playAt (double steps, float bpm = 120.0f)
    {
        auto& seq = p.graph->shell.sequencer;
        seq.tempo = bpm;
        seq.samplesPerStep = 48000.0 * 60.0 / bpm / 4.0;
        seq.playing = 1;
        seq.recordLive = 1;
        seq.origin = 0.0;
        seq.now = steps * seq.samplesPerStep;
    }
    void hold (int t, int note) { editing::holdKey (track (t), (std::int16_t) note); }
};
} // namespace

TEST (RecordNotes, NotesLandOnTheNearestStepWithMicroTimingUnderTheCeiling)
{
    struct Case
    {
        const char* what;
        float bpm;
        double at;
        bool onGrid;
        unsigned speed;
        int step, micro;
    };
    const Case cases[] = {
        { "0.3 after step 4 at 120 BPM", 120.0f, 4.3, false, 1, 4, 15 },
        { "the same on the grid", 120.0f, 4.3, true, 1, 4, 0 },
        { "40 BPM has a lower ceiling", 40.0f, 4.3, false, 1, 4, 8 },
        { "0.6 after step 4 is early for step 5", 120.0f, 4.6, false, 1, 5, -15 },
        { "a small early push", 120.0f, 4.95, false, 1, 5, -6 },
        { "half speed: sequencer step 10 is the track's step 5", 120.0f, 10.0, false, 2, 5, 0 },
        { "the second pass wraps to the first steps", 120.0f, 17.0, false, 1, 1, 0 },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        f.track (2).speed = c.speed;
        f.p.recordOnGrid.store (c.onGrid);
        f.playAt (c.at, c.bpm);
        f.p.recordNote (2, 67, 0.5f, -1.0);
        const auto& s = f.step (2, c.step);
        EXPECT_EQ (s.trig, 1) << c.what;
        EXPECT_EQ (s.pitch, 7) << c.what;
        EXPECT_EQ (s.velocity, 64) << c.what;
        EXPECT_EQ (s.micro, c.micro) << c.what;
        EXPECT_EQ (s.len, 0xFF) << c.what;
    }
}

TEST (RecordNotes, TheReleaseChoosesTheNearestLengthAndAChordKeepsTheLongest)
{
    struct Case
    {
        double held;
        int index;
    };
    const Case cases[] = { { 0.9, 6 }, { 0.4, 3 }, { 0.45, 4 }, { 2.5, 9 }, { 100.0, 19 }, { 0.0, 0 } };
    for (const auto& c : cases)
    {
        Fixture f;
        f.playAt (3.0);
        f.p.recordNote (1, 60, 1.0f, -1.0);
        f.p.recordRelease (1, 60, 3.0 + c.held);
        EXPECT_EQ (f.step (1, 3).len, c.index) << c.held;
    }

    // Two notes on one step as a chord keep the longer length, released in either order.
    for (bool longerFirst : { true, false })
    {
        Fixture f;
        f.playAt (8.0);
        f.hold (0, 60);
        f.p.recordNote (0, 60, 1.0f, -1.0);
        f.hold (0, 64);
        f.p.recordNote (0, 64, 1.0f, -1.0);
        EXPECT_EQ (f.step (0, 8).chord, (std::array<std::int8_t, 3> { 4, 0, 0 }));
        f.p.recordRelease (0, longerFirst ? 60 : 64, longerFirst ? 10.0 : 8.5);
        f.p.recordRelease (0, longerFirst ? 64 : 60, longerFirst ? 8.5 : 10.0);
        EXPECT_EQ (f.step (0, 8).len, 8) << "two steps";
    }
}

TEST (RecordNotes, HeldNotesBuildChordsAndSlides)
{
    // Five notes held on one step: the pitch, three chord notes, the fifth dropped.
    {
        Fixture f;
        f.playAt (2.0);
        for (int note : { 60, 63, 67, 70, 74 })
        {
            f.hold (4, note);
            f.p.recordNote (4, note, 0.8f, -1.0);
        }
        EXPECT_EQ (f.step (4, 2).pitch, 0);
        EXPECT_EQ (f.step (4, 2).chord, (std::array<std::int8_t, 3> { 3, 7, 10 }));
    }

    // A machine with flow knobs: a second note on a later empty step slides the first.
    for (bool ontoNote : { false, true })
    {
        Fixture f;
        f.track (5).flowKnobs = { 3, -1, -1, -1 };
        if (ontoNote)
        {
            f.step (5, 6).trig = 1;
            f.step (5, 6).pitch = 2;
        }
        f.playAt (4.0);
        f.hold (5, 60);
        f.p.recordNote (5, 60, 0.8f, -1.0);
        f.playAt (6.0);
        f.hold (5, 65);
        f.p.recordNote (5, 65, 0.8f, -1.0);
        if (ontoNote)
        {
            EXPECT_EQ (f.step (5, 4).slide, 0);
            EXPECT_EQ (f.step (5, 6).chord[0], 3) << "joins the chord of the note already there";
        }
        else
        {
            EXPECT_EQ (f.step (5, 4).slide, 127);
            EXPECT_EQ (f.step (5, 6).pitch, 5);
        }
    }
}

TEST (RecordNotes, PreparedNotesBringTheirLocksAndRatchet)
{
    Fixture f;
    auto& store = f.p.graph->shell.prepared;
    store.setLock (3, 62, 11, 90);
    auto& key = store.keyForWrite (3, 62);
    key.ratchet = 4;
    key.rspan = 5;
    key.rfall = 40;
    store.recount();
    f.playAt (9.0);
    f.p.recordNote (3, 62, 1.0f, -1.0);
    const auto& s = f.step (3, 9);
    EXPECT_EQ (s.ratchet, 4);
    EXPECT_EQ (s.rfall, 40);
    EXPECT_EQ (s.rspan, 1) << "the span stays the step's";
    EXPECT_EQ (s.locks[11], 90);
}

TEST (RecordNotes, ArpeggiatorRepeatsOnAStepBecomeARatchet)
{
    Fixture f;
    f.playAt (5.1);
    for (int i = 0; i < 9; ++i)
        f.p.recordArpNote (6, 64, 0.5f, 0.25);
    EXPECT_EQ (f.step (6, 5).ratchet, 8) << "up to eight hits";
    EXPECT_EQ (f.step (6, 5).pitch, 4);

    f.playAt (21.0); // the same step in the next pass starts over
    f.p.recordArpNote (6, 64, 0.5f, 0.25);
    EXPECT_EQ (f.step (6, 5).ratchet, 1);
    f.p.recordArpNote (6, 65, 0.5f, 0.25);
    EXPECT_EQ (f.step (6, 5).pitch, 5) << "another note is written over it";
    EXPECT_EQ (f.step (6, 5).ratchet, 1);
}

TEST (RecordNotes, PadNotesPlayedWhileThePatternPlaysAreRecorded)
{
    Fixture f;
    f.p.selectedTrack.store (1);
    f.playAt (12.25);
    f.p.pressNotePad (24 + 65, 0.75f);
    f.playAt (13.25);
    f.p.releaseNotePad (24 + 65);
    const auto& s = f.step (1, 12);
    EXPECT_EQ (s.trig, 1);
    EXPECT_EQ (s.pitch, 5);
    EXPECT_EQ (s.velocity, 95);
    EXPECT_EQ (s.micro, 15) << "a quarter step late, held to the ceiling of 15.36";
    EXPECT_EQ (s.len, 6);

    // Not recording: a press plays and writes nothing.
    f.p.graph->shell.sequencer.recordLive = 0;
    f.p.pressNotePad (24 + 62, 0.75f);
    f.p.releaseNotePad (24 + 62);
    EXPECT_EQ (f.step (1, 13).trig, 0);
}

TEST (RecordNotes, KeyboardNotesThroughTheBlockPathLandOnThePlayedStep)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto owned = std::make_unique<Processor>();
    Processor& p = *owned;
    constexpr int kPiece = 512;
    p.prepareToPlay (48000.0, kPiece);
    auto set = [&] (const char* id, float value) {
        auto* parameter = p.parameters->getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("tempo", 120.0f);
    set ("play", 1.0f);
    p.selectedTrack.store (7);
    juce::AudioBuffer<float> buffer (2, kPiece);
    juce::MidiBuffer midi;
    auto block = [&] {
        buffer.clear();
        p.processBlock (buffer, midi);
    };
    // The note is heard one output latency after the block that plays it.
    auto played = [&] {
        const juce::ScopedLock lock (p.stateLock);
        return p.playedPosition();
    };
    block();
    {
        const juce::ScopedLock lock (p.stateLock);
        auto& t = p.graph->shell.tracks[7];
        t.base = 60;
        for (auto& s : t.steps)
            s = engine::Step {};
        p.graph->shell.sequencer.recordLive = 1;
    }
    ASSERT_GT (p.latencySteps(), 0.0);

    // Play a key a little after a step begins (a quarter of a step or more: the micro timing hits the ceiling).
    double at = played();
    for (int i = 0; i < 400 && ! (at > 2.0 && at - std::floor (at) > 0.2 && at - std::floor (at) < 0.45); ++i)
    {
        block();
        at = played();
    }
    ASSERT_GT (at - std::floor (at), 0.2);
    const int expectedStep = (int) std::floor (at) % 16;
    p.keyboardNoteOn (67, 0.5f);
    block();
    for (int i = 0; i < 12; ++i) // 12 x 512 samples: a little over one step at 6000 samples a step
        block();
    p.keyboardNoteOff (67);
    block();

    const juce::ScopedLock lock (p.stateLock);
    const auto& s = p.graph->shell.tracks[7].steps[expectedStep];
    EXPECT_EQ (s.trig, 1);
    EXPECT_EQ (s.pitch, 7);
    EXPECT_EQ (s.velocity, 64);
    EXPECT_EQ (s.micro, 15);
    EXPECT_EQ (s.len, 6) << "held about one step";
    p.releaseResources();
}
