#include "processor/ProcessorEdit.h"

#include "engine/NoteCycleEdit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    engine::Track& track (int t) { return p.graph->shell.tracks[(std::size_t) t]; }
    engine::Step& step (int t, int s) { return track (t).steps[s]; }
    juce::String message() { return p.shownMessage().text; }
    std::vector<int> heldList (int t)
    {
        auto& tr = track (t);
        return { tr.keyList.begin(), tr.keyList.begin() + tr.keyCount };
    }
    // The selected track in C major from the given register start.
    void major (int start)
    {
        p.scaleFollowsTrack = false;
        p.scaleRoot = 0;
        p.scaleType = 1;
        p.scaleBase = (std::int16_t) start;
        p.rebuildPadLayout();
    }
    void hold (int s)
    {
        p.edits().heldStep.store (s);
        p.chordEntry = false;
    }
};

juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
} // namespace

TEST (NotePads, ChromaticSlotsAndMidiKeysPlayFromTheTracksBaseNote)
{
    Fixture f;
    f.p.selectedTrack.store (2);
    struct Case
    {
        int base, key, plays;
    };
    const Case cases[] = { { 48, 60, 48 }, { 60, 60, 60 }, { 48, 5, 0 }, { 72, 120, 127 } };
    for (const auto& c : cases)
    {
        f.track (2).base = (std::uint8_t) c.base;
        EXPECT_EQ (f.p.noteOfSlot (24 + c.key), c.plays) << c.base << " " << c.key;
    }

    // MIDI note 60 in keys mode is slot 84; with base 48 it plays and holds 48.
    f.p.prepareToPlay (48000.0, 512);
    auto* mode = f.p.parameters->getParameter ("midiMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (3.0f));
    f.track (2).base = 48;
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (60), 0);
    {
        const juce::ScopedLock lock (f.p.stateLock);
        f.p.handleMidi (midi, 512);
    }
    EXPECT_TRUE (f.p.notePads[84].held);
    EXPECT_EQ (f.p.notePads[84].note, 48);
    EXPECT_EQ (f.heldList (2), std::vector<int> { 48 });
    EXPECT_EQ (f.p.heldPlayableNote (2), 48);
    f.p.releaseNotePad (84);
    EXPECT_TRUE (f.heldList (2).empty());
    EXPECT_EQ (f.p.heldPlayableNote (2), -1);
    f.p.releaseResources();

    // Slots past the chromatic range, and scale pads without a note, do nothing.
    f.major (60);
    f.p.padNotes[5] = -1;
    for (int slot : { 152, 400, -1, 5 })
    {
        f.p.pressNotePad (slot, 0.8f);
        f.p.releaseNotePad (slot);
    }
    EXPECT_TRUE (f.heldList (2).empty());
    EXPECT_FALSE (f.p.padHeldOn (2));
}

TEST (NotePads, KeysInScaleAndSnapFollowTheMask)
{
    Fixture f;
    f.p.selectedTrack.store (0);
    f.track (0).base = 60;
    f.major (60);
    EXPECT_TRUE (f.p.keyInScale (62));
    EXPECT_FALSE (f.p.keyInScale (61));
    EXPECT_FALSE (f.p.keyInScale (200));
    f.track (0).base = 61; // key 61 now plays 62
    EXPECT_TRUE (f.p.keyInScale (61));

    struct Case
    {
        int note, snapped;
    };
    const Case cases[] = { { 64, 64 }, { 66, 65 }, { 61, 60 }, { 130, 127 }, { 200, 200 }, { -1, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (f.p.snapToScale (c.note), c.snapped) << c.note;
}

TEST (NotePads, HeldStepTakesAPitchThenUpToThreeChordNotes)
{
    Fixture f;
    f.p.selectedTrack.store (1);
    f.track (1).base = 60;
    f.major (60); // pads 0..7: 60 62 64 65 67 69 71 72
    f.step (1, 3).trig = 0;
    f.hold (3);

    f.p.pressNotePad (1, 0.5f); // 62 into an empty step
    EXPECT_EQ (f.step (1, 3).trig, 1);
    EXPECT_EQ (f.step (1, 3).pitch, 2);
    EXPECT_EQ (f.step (1, 3).velocity, 64) << "0.5 x 127 rounds half to even";
    EXPECT_TRUE (f.p.edits().heldStepEdited);
    EXPECT_TRUE (f.heldList (1).empty()) << "entering notes holds none";

    f.p.pressNotePad (1, 0.9f); // its own pitch again: nothing changes
    EXPECT_EQ (f.step (1, 3).chord, (std::array<std::int8_t, 3> {}));
    EXPECT_EQ (f.message(), "STEP 4  1 NOTE");

    for (int pad : { 3, 4, 6 })
        f.p.pressNotePad (pad, 0.9f);
    EXPECT_EQ (f.step (1, 3).chord, (std::array<std::int8_t, 3> { 3, 5, 9 }));
    EXPECT_EQ (f.message(), "STEP 4  4 NOTES");

    const auto before = f.step (1, 3);
    f.p.pressNotePad (7, 0.9f);
    EXPECT_EQ (f.message(), "FOUR NOTES IS A FULL STEP");
    EXPECT_EQ (f.step (1, 3), before);

    f.p.pressNotePad (4, 0.9f); // a chord note again takes it out
    EXPECT_EQ (f.step (1, 3).chord, (std::array<std::int8_t, 3> { 3, 0, 9 }));
    EXPECT_EQ (f.message(), "STEP 4  3 NOTES");

    // Full velocity: the step still takes the pad's velocity.
    f.p.fullVelocity.store (true);
    f.step (1, 5).trig = 0;
    f.hold (5);
    f.p.pressNotePad (0, 0.5f);
    EXPECT_EQ (f.step (1, 5).velocity, 64);
}

TEST (NotePads, HeldStepPassGetsItsPitchThenChordNotes)
{
    Fixture f;
    f.p.selectedTrack.store (0);
    f.track (0).base = 60;
    f.major (60);
    auto& s = f.step (0, 2);
    s = engine::Step {};
    s.trig = 1;
    s.cycle.count = 2;
    s.cycle.order = { 1, 2, 1, 1, 1, 1, 1, 1 };
    f.hold (2);
    f.p.chooseLockPass (1); // the order position that plays pass 1

    f.p.pressNotePad (2, 0.8f); // 64: the pass's pitch
    EXPECT_EQ (s.cycle.passes[0].note, 4);
    EXPECT_EQ (s.pitch, 0);
    f.p.pressNotePad (4, 0.8f); // 67: a chord note of the pass
    EXPECT_EQ (s.cycle.passes[0].chord, (std::array<std::int8_t, 3> { 3, 0, 0 }));
    EXPECT_NE (s.cycle.passes[0].flags & engine::notecycle::Field::chord, 0);
    EXPECT_EQ (s.chord, (std::array<std::int8_t, 3> {}));
}

TEST (NotePads, RatchetPadsTakeTheColumnOfTheHeldStep)
{
    Fixture f;
    f.p.selectedTrack.store (0);
    f.major (60);
    f.p.ratchetPads.store (true);
    f.p.pressNotePad (10, 1.0f);
    EXPECT_EQ (f.message(), "HOLD A STEP");
    EXPECT_TRUE (f.p.ratchetPadsUsed.load());

    f.step (0, 6).trig = 1;
    f.hold (6);
    for (int pad : { 2, 10, 18 })
    {
        f.step (0, 6).ratchet = 1;
        f.p.pressNotePad (pad, 1.0f);
        EXPECT_EQ (f.step (0, 6).ratchet, 3) << pad;
    }
    EXPECT_EQ (f.message(), "STEP 7  RATCHET 3");
    EXPECT_TRUE (f.heldList (0).empty()) << "nothing sounds";
}

TEST (NotePads, PlayingHoldsNotesAndTheArpeggiatorTakesThemWhenOn)
{
    Fixture f;
    f.p.selectedTrack.store (4);
    f.track (4).base = 60;
    for (int k = 0; k < 17; ++k)
        f.p.pressNotePad (24 + 40 + k, 0.7f);
    const auto held = f.heldList (4);
    ASSERT_EQ (held.size(), 16u);
    EXPECT_EQ (held.front(), 41) << "the seventeenth note dropped the oldest";
    EXPECT_EQ (held.back(), 56);
    EXPECT_EQ (f.p.noteLock.note.load(), 56);
    for (int k = 0; k < 17; ++k)
        f.p.releaseNotePad (24 + 40 + k);
    EXPECT_TRUE (f.heldList (4).empty());
    EXPECT_EQ (f.p.noteLock.note.load(), -1);

    // With the arpeggiator on, a press goes to it and not to the held list; so does its release.
    auto& t = f.track (4);
    t.arpSettings.on = 1;
    f.p.pressNotePad (24 + 64, 0.7f);
    EXPECT_TRUE (f.heldList (4).empty());
    EXPECT_EQ (t.arpHeldCount, 1u);
    EXPECT_TRUE (f.p.padHeldOn (4));
    f.p.releaseNotePad (24 + 64);
    EXPECT_EQ (t.arpHeldCount, 0u);
    EXPECT_FALSE (f.p.padHeldOn (4));
}

TEST (NotePads, DeleteClearsAndSelectRollsTheNotesPreparation)
{
    Fixture f;
    f.p.selectedTrack.store (3);
    f.track (3).base = 60;
    auto& store = f.p.graph->shell.prepared;

    f.p.selectHeld.store (true);
    f.p.pressNotePad (24 + 62, 0.7f);
    f.p.releaseNotePad (24 + 62);
    const auto& key = store.key (3, 62);
    EXPECT_GE (key.ratchet, 2);
    EXPECT_TRUE (f.p.notePreparedOn (3, 62));
    EXPECT_EQ (f.message(), "NOTE  RATCHET  x" + juce::String (key.ratchet));
    f.p.selectHeld.store (false);

    store.setLock (3, 62, 7, 99);
    f.p.deleteHeld.store (true);
    f.p.pressNotePad (24 + 62, 0.7f);
    EXPECT_TRUE (f.p.deleteUsed.load());
    EXPECT_EQ (f.message(), "PREPARATION CLEARED");
    EXPECT_FALSE (f.p.notePreparedOn (3, 62));
    EXPECT_EQ (key.ratchet, 1);
    EXPECT_EQ (key.locks[7], -1);
    EXPECT_TRUE (f.heldList (3).empty()) << "nothing sounds";
}

TEST (NotePads, TrackButtonHeldAMomentSetsTheBaseNote)
{
    Fixture f;
    f.p.selectedTrack.store (0);
    f.track (0).base = 60;
    f.major (48);
    f.p.holdTrackPad (0);
    const auto down = f.p.trackPadDownNs[0];
    f.p.padEventNs = down + 100'000'000; // too soon
    f.p.pressNotePad (0, 1.0f);
    f.p.releaseNotePad (0);
    EXPECT_EQ (f.track (0).base, 60);
    f.p.padEventNs = down + 150'000'000;
    f.p.pressNotePad (0, 1.0f);
    f.p.releaseNotePad (0);
    EXPECT_EQ (f.track (0).base, 48);
    EXPECT_EQ (f.message(), "T1  BASE NOTE  C3");
    f.p.releaseTrackPad (0);
    EXPECT_FALSE (f.p.trackPadHeld[0]);

    f.p.setTrackBaseNote (0, 128);
    f.p.setTrackBaseNote (8, 40);
    EXPECT_EQ (f.track (0).base, 48);
    EXPECT_EQ (f.p.trackBaseNote (9), 60);
}

TEST (NotePads, RegisterShiftMovesARowOrAllRowsAndNamesTheFirstPad)
{
    Fixture f;
    f.major (60);
    f.p.shiftPlayableRegister (1, true);
    EXPECT_EQ (f.p.padNotes[0], 74);
    EXPECT_EQ (f.message(), "D5");
    f.p.shiftPlayableRegister (-1, false); // 24 degrees down from 74
    EXPECT_EQ (f.p.padNotes[0], 33);
    EXPECT_EQ (f.message(), "A1");

    f.major (84);
    f.p.shiftPlayableRegister (1, false);
    EXPECT_EQ (f.p.scaleBase, 88) << "stops before the 24th pad would pass 127";
    EXPECT_EQ (f.p.padNotes[23], 127);
}

TEST (NotePads, OnScreenKeyboardQueuePlaysOnTheAudioSide)
{
    Fixture f;
    f.p.selectedTrack.store (5);
    f.track (5).base = 60;
    f.p.keyboardNoteOn (60, 3.0f);
    f.p.keyboardNoteOn (64, 0.5f);
    f.p.keyboardNoteOff (60);
    EXPECT_FALSE (f.p.notePads[84].held) << "nothing happens before the drain";
    f.p.drainKeyboard();
    EXPECT_FALSE (f.p.notePads[84].held);
    EXPECT_TRUE (f.p.notePads[88].held);
    EXPECT_EQ (f.heldList (5), std::vector<int> { 64 });

    // A full queue drops further events.
    for (int i = 0; i < 100; ++i)
        f.p.keyboardNoteOn (70, 1.0f);
    f.p.drainKeyboard();
    EXPECT_LE (f.heldList (5).size(), 16u);

    f.p.lockKeyboardNote (62);
    EXPECT_EQ (f.p.noteLock.note.load(), 62);
    EXPECT_EQ (f.p.noteLock.write.load(), 1);
    EXPECT_GE (Processor::padClockNanos() - f.p.noteLock.pressedNs.load(), 500'000'000);
    f.p.lockKeyboardNote (-1);
    EXPECT_EQ (f.p.noteLock.note.load(), -1);

    f.p.setKeyPressure (2.0f);
    EXPECT_EQ (f.p.keyPressure, 1.0f);
}
