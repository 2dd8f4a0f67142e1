#include "processor/ProcessorEdit.h"

#include "engine/NoteCycleEdit.h"
#include "processor/FxParam.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace nc = engine::notecycle;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    engine::Track& track (int t) { return p.graph->shell.tracks[(std::size_t) t]; }
    engine::Step& step (int t, int s) { return track (t).steps[s]; }
    // Opens the note editor on a pass of a step of the selected track.
    void editPass (int t, int s, int pass)
    {
        p.selectedTrack.store (t);
        p.edits().noteEditorStep.store (s);
        p.edits().noteEditorPass.store (pass);
    }
    juce::String message() { return p.shownMessage().text; }
};

TEST (StepEdit, PitchAndVelocityAreHeldToTheRangeOfTheirTarget)
{
    Fixture f;
    struct Case
    {
        int pass, value, expected;
    };
    // Pass 0 is the step itself.
    const Case pitches[] = { { 0, -200, -127 }, { 0, 300, 127 }, { 0, -126, -126 }, { 3, -200, -24 }, { 3, 300, 24 } };
    for (const auto& c : pitches)
    {
        f.editPass (1, 4, c.pass);
        const auto edits = f.p.editCount.load();
        f.p.setStepPitch (1, 4, c.value);
        EXPECT_EQ (f.p.stepPitchOf (1, 4), c.expected) << c.pass << " " << c.value;
        EXPECT_EQ (f.p.editCount.load(), edits + 1);
    }
    EXPECT_EQ (f.step (1, 4).pitch, -126);
    EXPECT_EQ (f.step (1, 4).cycle.passes[2].note, 24);

    const Case velocities[] = { { 0, 0, 1 }, { 0, 200, 127 }, { 5, 0, 1 }, { 5, 64, 64 } };
    for (const auto& c : velocities)
    {
        f.editPass (1, 4, c.pass);
        f.p.setStepVelocity (1, 4, c.value);
        EXPECT_EQ (f.p.stepVelocityOf (1, 4), c.expected) << c.pass << " " << c.value;
    }
    // The pass was made with the step's pitch held to -24..24 and only the velocity bit.
    EXPECT_EQ (f.step (1, 4).cycle.passes[4].note, -24);
    EXPECT_EQ (f.step (1, 4).cycle.passes[4].flags, nc::Field::velocity);
    EXPECT_EQ (f.step (1, 4).velocity, 127);

    // Out-of-range indices: setters ignore, getters give their defaults.
    f.p.setStepPitch (8, 0, 5);
    f.p.setStepPitch (0, 16, 5);
    EXPECT_EQ (f.p.stepPitchOf (-1, 0), 0);
    EXPECT_EQ (f.p.stepVelocityOf (0, 16), 100);
    EXPECT_EQ (f.p.stepRatchetCount (9, 0), 1);
    EXPECT_EQ (f.p.stepLock (0, 0, 328, 0), -1);
    EXPECT_TRUE (f.p.stepNotesPlayed (0, -1).empty());
}

TEST (StepEdit, SwitchingOnStartsFromThePlacedStepAndOffKeepsEverything)
{
    Fixture f;
    auto& t = f.track (2);
    t.noteDefaults.velocity = 77;
    t.noteDefaults.pitch = 5;
    auto& s = f.step (2, 3);
    s.trig = 0;
    s.pitch = -9;
    s.locks[10] = 40;
    f.p.setStageLock (2, 3, fxParam (12), 0.25f, 0);
    f.p.setStageLock (2, 3, fxParam (13), 0.5f, 8);

    f.p.setStepTrig (2, 3, true);
    EXPECT_EQ (s.trig, 1);
    EXPECT_EQ (s.velocity, 77);
    EXPECT_EQ (s.pitch, 5);
    EXPECT_EQ (s.locks[10], -1);

    s.locks[10] = 40;
    f.p.setStepTrig (2, 3, true);
    EXPECT_EQ (s.locks[10], 40) << "a step already on only keeps its trig";
    f.p.setStepTrig (2, 3, false);
    EXPECT_EQ (s.trig, 0);
    EXPECT_EQ (s.locks[10], 40);
    f.p.setStepTrig (2, 3, true);
    // Effect locks are not part of the step record.
    EXPECT_TRUE (f.p.stageLocked (2, 3, fxParam (12), 0));
    EXPECT_TRUE (f.p.stageLocked (2, 3, fxParam (13), 8));
}

TEST (StepEdit, TrackSettingsAreHeld)
{
    Fixture f;
    f.p.setTrackLength (0, 0);
    EXPECT_EQ (f.track (0).length, 1u);
    f.p.setTrackLength (0, 40);
    EXPECT_EQ (f.track (0).length, 16u);
    f.p.setTrackSpeed (0, 12);
    EXPECT_EQ (f.track (0).speed, 9u);
    f.p.setTrackTranspose (0, -60);
    EXPECT_EQ (f.track (0).transpose, -48);
    f.p.setTrackTranspose (0, 7);
    EXPECT_EQ (f.track (0).transpose, 7);
}

TEST (StepEdit, ChordNotesToggleAroundTheRootAndAFifthIsRefused)
{
    Fixture f;
    f.step (0, 0).pitch = 0;
    f.p.toggleStepChordNote (0, 0, 0);
    EXPECT_EQ (f.p.stepChordOf (0, 0), 0) << "the root cannot be toggled";
    for (int note : { 4, 7, 11 })
        f.p.toggleStepChordNote (0, 0, note);
    EXPECT_EQ (f.p.stepChordOf (0, 0), 4 | (7 << 8) | (11 << 16));
    f.p.toggleStepChordNote (0, 0, 14);
    EXPECT_EQ (f.step (0, 0).chord, (std::array<std::int8_t, 3> { 4, 7, 11 })) << "a fifth note is refused";
    f.p.toggleStepChordNote (0, 0, 7);
    f.p.toggleStepChordNote (0, 0, -5);
    EXPECT_EQ (f.step (0, 0).chord, (std::array<std::int8_t, 3> { 4, -5, 11 }));

    // On a pass the chord goes into the pass with its chord bit.
    f.editPass (0, 0, 2);
    f.p.toggleStepChordNote (0, 0, 3);
    EXPECT_TRUE (f.step (0, 0).cycle.passes[1].empty())
        << "the pass starts from the full chord the step plays: a refused note makes no pass";
    f.p.toggleStepChordNote (0, 0, 4);
    EXPECT_EQ (f.step (0, 0).cycle.passes[1].chord, (std::array<std::int8_t, 3> { 0, -5, 11 }));
    EXPECT_EQ (f.step (0, 0).cycle.passes[1].flags, nc::Field::chord);
    EXPECT_EQ (f.step (0, 0).chord, (std::array<std::int8_t, 3> { 4, -5, 11 }));
}

TEST (StepEdit, MachineLocksOfStepAndPass)
{
    Fixture f;
    f.step (3, 1).pitch = 40;
    f.p.setStepLock (3, 1, 9, 500, 0);
    EXPECT_EQ (f.p.stepLock (3, 1, 9, 0), 127);
    f.p.setStepLock (3, 1, 9, -7, 0);
    EXPECT_EQ (f.p.stepLock (3, 1, 9, 0), -1);
    EXPECT_FALSE (f.p.stepLocked (3, 1));

    f.p.setStepLock (3, 1, 9, 33, 4);
    EXPECT_EQ (f.step (3, 1).cycle.passes[3].note, 24) << "made with the step's pitch held";
    EXPECT_EQ (f.p.stepLock (3, 1, 9, 4), 33);
    EXPECT_EQ (f.p.stepLock (3, 1, 9, 0), -1);
    EXPECT_FALSE (f.p.stepLocked (3, 1)) << "only the step's own locks count";
    EXPECT_TRUE (f.p.stepHasAnyLock (3, 1)) << "a pass lock counts as a lock of the step";

    f.p.setStepLock (3, 1, 2, 5, 0);
    f.p.setStepLock (3, 1, 3, 6, 0);
    f.p.clearStepLock (3, 1, 2);
    EXPECT_EQ (f.p.stepLock (3, 1, 2, 0), -1);
    EXPECT_EQ (f.p.stepLock (3, 1, 3, 0), 6);
    f.p.clearStepLocks (3, 1);
    EXPECT_FALSE (f.p.stepLocked (3, 1));
    EXPECT_EQ (f.p.stepLock (3, 1, 9, 4), 33) << "passes are untouched";
}

TEST (StepEdit, StageLocksOfStepsPassesAndTheAppliedLock)
{
    Fixture f;
    auto& g = *f.p.graph;
    EXPECT_FALSE (f.p.stepHasAnyLock (4, 6));
    f.p.setStageLock (4, 6, fxParam (5), 0.75f, 8);
    EXPECT_TRUE (f.p.stepHasAnyLock (4, 6)) << "a note stage lock on pass 8 alone";
    EXPECT_FLOAT_EQ (f.p.stageLockValue (4, 6, fxParam (5), 8), 0.75f);
    EXPECT_FALSE (f.step (4, 6).cycle.passes[7].empty()) << "the pass was made";
    f.p.clearStageLock (4, 6, fxParam (5), 8);
    EXPECT_FALSE (f.p.stepHasAnyLock (4, 6));

    f.p.setStageLock (4, 6, fxParam (20), 0.3f, 0);
    EXPECT_EQ (g.stepStageSlots[4][6][20].on, 1);
    EXPECT_FLOAT_EQ (g.stepStageSlots[4][6][20].value, 0.3f);
    // The applied lock of the parameter came from another step's trig; clearing drops it at once.
    g.stageSlots[4][20].on = 1;
    f.p.clearStageLock (4, 6, fxParam (20), 0);
    EXPECT_EQ (g.stepStageSlots[4][6][20].on, 0);
    EXPECT_EQ (g.stageSlots[4][20].on, 0);

    const auto edits = f.p.editCount.load();
    f.p.setStageLock (4, 6, kFxNone, 0.3f, 0);
    f.p.setStageLock (8, 6, fxParam (1), 0.3f, 0);
    EXPECT_EQ (f.p.editCount.load(), edits) << "no parameter or no track is refused";
}

TEST (StepEdit, NotesPlayedListEachPitchAndChordOnce)
{
    Fixture f;
    auto& s = f.step (5, 2);
    s.trig = 1;
    s.pitch = 3;
    s.cycle.count = 4;
    s.cycle.order = { 1, 2, 0, 3, 0, 0, 0, 0 };
    nc::setPitch (s, 1, 3); // pass 1 plays the same note
    auto notes = f.p.stepNotesPlayed (5, 2);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].pitch, 3);

    nc::setChord (s, 2, { 4, 0, 0 });
    notes = f.p.stepNotesPlayed (5, 2);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[1].chord[0], 4);

    s.trig = 0;
    EXPECT_TRUE (f.p.stepNotesPlayed (5, 2).empty());
}

TEST (StepEdit, FirstParameterOfEachStagePage)
{
    struct Case
    {
        int stage, page, first;
    };
    const Case cases[] = {
        { 0, 0, 507 },  { 1, 0, 136 }, { 1, 1, 18 },   { 1, 2, 507 },  { 2, 0, 38 },   { 2, 1, 46 },  { 2, 5, 88 },
        { 2, 7, 109 },  { 2, 8, 26 },  { 2, 9, 507 },  { 3, 1, 180 },  { 3, 7, 499 },  { 4, 0, 402 }, { 4, 1, 507 },
        { 5, 0, 1 },    { 5, 6, 348 }, { 5, 9, 490 },  { 5, 10, 507 }, { 6, 1, 156 },  { 7, 3, 172 }, { 7, 6, 414 },
        { 7, 7, 507 },  { 8, 0, 507 }, { 3, -1, 507 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fxIndex (Processor::firstParamOfStage (c.stage, c.page)), c.first) << c.stage << "/" << c.page;
    EXPECT_EQ (Processor::firstParamOfStage (6), Processor::firstParamOfStage (6, 0));
}

TEST (StepEdit, LengthEncoderStartsFromTheTrackAndLockPassSkipsRests)
{
    Fixture f;
    f.p.selectedTrack.store (1);
    f.track (1).noteDefaults.length = 9;
    auto& s = f.step (1, 7);
    s.trig = 1;
    f.p.edits().heldStep.store (7);
    f.p.noteEncoder (0, 2.9f, false);
    EXPECT_EQ (s.len, 0xFF) << "less than one detent";
    f.p.noteEncoder (0, 0.2f, false);
    EXPECT_EQ (s.len, 10);

    // Order: step, rest, pass 1; the lock pass walks 0 -> 2, stays past the end, and drops to -1.
    s.cycle.count = 3;
    s.cycle.order = { 1, 0, 2, 0, 0, 0, 0, 0 };
    nc::makePass (s, 1);
    f.p.chooseLockPass (0);
    f.p.noteEncoder (7, 3.0f, false);
    EXPECT_EQ (f.p.edits().lockPass.load(), 2);
    EXPECT_EQ (f.message(), juce::String ("STEP 8  PASS 3"));
    f.p.noteEncoder (7, 3.0f, false);
    EXPECT_EQ (f.p.edits().lockPass.load(), 2);
    EXPECT_EQ (f.p.editNote(), 1);
    f.p.noteEncoder (1, -30.0f, false);
    EXPECT_EQ (nc::played (s, 1).velocity, 70) << "velocity edits go to the chosen pass";
    EXPECT_EQ (s.velocity, 100);
    f.p.noteEncoder (7, -9.0f, false);
    EXPECT_EQ (f.p.edits().lockPass.load(), -1);
    EXPECT_EQ (f.message(), juce::String ("STEP 8"));

    // Without a held step the track's note settings move.
    f.p.edits().heldStep.store (-1);
    f.p.noteEncoder (1, 50.0f, false);
    EXPECT_EQ (f.track (1).noteDefaults.velocity, 127);
}
} // namespace
