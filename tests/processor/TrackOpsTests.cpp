#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"
#include "engine/Sequencer.h"
#include "processor/FxParam.h"
#include "processor/PatternWorker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
    Processor::Graph& graph() { return *processor.graph; }
    engine::Track& track (int t) { return processor.graph->shell.tracks[(std::size_t) t]; }
    juce::String shown() { return processor.shownMessage().text; }
    void clearMessage() { processor.flashMessage (""); }

    void setParam (const juce::String& id, float value)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters->getParameter (id));
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    float raw (const juce::String& id) { return processor.parameters->getRawParameterValue (id)->load(); }
};

std::uint8_t soloOutMask (Fixture& f)
{
    std::uint8_t m = 0;
    for (int t = 0; t < 8; ++t)
        if (f.track (t).soloOut != 0)
            m = (std::uint8_t) (m | (1u << t));
    return m;
}

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }
} // namespace

// ---- Solo ----------------------------------------------------------------------

TEST (Solo, ATrackSolosAndUnsolosWithItsMuteGroup)
{
    Fixture f;
    auto& relations = f.graph().shell.sequencer.relations;
    relations.next[2] = 4; // T3 then T5, muted together
    f.processor.toggleSolo (2);
    EXPECT_EQ (f.processor.soloMask.load(), 0b10100);
    EXPECT_EQ (f.shown(), juce::String ("SOLO  T3"));
    EXPECT_EQ (soloOutMask (f), (std::uint8_t) ~0b10100);
    EXPECT_EQ (f.graph().soloSet, 0b10100);

    f.processor.toggleSolo (4);
    EXPECT_EQ (f.processor.soloMask.load(), 0);
    EXPECT_EQ (f.shown(), juce::String ("SOLO OFF"));
    EXPECT_EQ (soloOutMask (f), 0);

    // A chain that mutes apart solos only the track itself.
    relations.unlinked[2] = 1;
    f.processor.toggleSolo (4);
    EXPECT_EQ (f.processor.soloMask.load(), 0b10000);
}

TEST (Solo, UnsoloingOneOfTwoNamesTheTrack)
{
    Fixture f;
    f.processor.toggleSolo (0);
    f.processor.toggleSolo (1);
    EXPECT_EQ (f.shown(), juce::String ("SOLO  T2"));
    f.processor.toggleSolo (0);
    EXPECT_EQ (f.shown(), juce::String ("SOLO OFF  T1"));
    EXPECT_EQ (f.processor.soloMask.load(), 0b10);
    // Solo never changes the mutes: a muted soloed track stays muted.
    f.processor.setMutedEverywhere (1, true);
    EXPECT_TRUE (f.track (1).muted != 0 && f.track (1).soloOut == 0);
}

TEST (Solo, ALaunchedPatternBringsBackItsSoloAndMutes)
{
    Fixture f;
    f.processor.toggleSolo (6);
    auto& g = f.graph();
    g.soloSet = 0b1;
    g.muteMask = 0b100;
    f.processor.adoptPatternMutes (g);
    EXPECT_EQ (f.processor.soloMask.load(), 0b1);
    EXPECT_EQ (soloOutMask (f), 0b11111110);
    EXPECT_NE (f.track (2).muted, 0);

    g.soloSet = 0;
    g.muteMask = 0;
    f.processor.adoptPatternMutes (g);
    EXPECT_EQ (f.processor.soloMask.load(), 0);
    EXPECT_EQ (soloOutMask (f), 0);
    EXPECT_EQ (f.track (2).muted, 0);
}

TEST (Solo, MuteGroupFollowsTheChain)
{
    engine::relations::Relations r;
    EXPECT_EQ (r.muteGroup (3), 0b1000);
    EXPECT_EQ (r.muteGroup (8), 0);
    r.next[0] = 5;
    r.next[5] = 2;
    EXPECT_EQ (r.muteGroup (2), 0b100101);
    EXPECT_EQ (r.muteGroup (0), 0b100101);
    r.unlinked[0] = 1; // read at the head only
    EXPECT_EQ (r.muteGroup (5), 0b100000);
    r.unlinked[0] = 0;
    r.unlinked[5] = 1;
    EXPECT_EQ (r.muteGroup (5), 0b100101);
}

// ---- Pitch mode and free amount ------------------------------------------------

TEST (TrackPlay, FreeAndPitchModeAreClampedMarkedAndTold)
{
    Fixture f;
    struct Case
    {
        int amount;
        int stored;
        const char* message;
    };
    const Case cases[] = { { 150, 100, "T1  FREE  100 %" }, { -5, 0, "T1  FREE  0 %" }, { 25, 25, "T1  FREE  25 %" } };
    for (const auto& c : cases)
    {
        f.processor.setTrackFree (0, c.amount);
        EXPECT_EQ (f.processor.trackFree (0), c.stored);
        EXPECT_EQ (f.shown(), juce::String (c.message));
    }
    // The value it already has: no message, no edit.
    f.clearMessage();
    const auto edits = f.processor.editCount.load();
    f.processor.setTrackFree (0, 25);
    f.processor.setTrackPitchMode (0, f.processor.trackPitchMode (0));
    EXPECT_EQ (f.shown(), juce::String());
    EXPECT_EQ (f.processor.editCount.load(), edits);

    f.processor.setTrackPitchMode (1, 0);
    EXPECT_EQ (f.shown(), juce::String ("T2  PITCH  SPEED"));
    EXPECT_EQ (f.processor.trackPitchMode (1), 0);
    EXPECT_TRUE (f.processor.machineSettingsAgain.load());
    f.processor.setTrackPitchMode (1, 1);
    EXPECT_EQ (f.shown(), juce::String ("T2  PITCH  TUNED"));

    EXPECT_EQ (f.processor.trackPitchMode (8), 1);
    EXPECT_EQ (f.processor.trackFree (8), 0);
    f.clearMessage();
    f.processor.setTrackPitchMode (8, 0);
    f.processor.setTrackFree (8, 50);
    EXPECT_EQ (f.shown(), juce::String());
    EXPECT_EQ (f.processor.trackPitchChoice (8), 0);
    EXPECT_FALSE (f.processor.trackFreeChoice (8));
}

// ---- Track operations ------------------------------------------------------------

namespace
{
engine::Step lockedTrig (int pitch)
{
    engine::Step s;
    s.trig = 1;
    s.pitch = (std::int8_t) pitch;
    s.locks[3] = 90;
    s.ratchet = 3;
    return s;
}
} // namespace

TEST (TrackOps, ClearingEveryStepKeepsMovementsAndPreparedKeys)
{
    Fixture f;
    auto& g = f.graph();
    for (int s = 0; s < 16; s += 4)
        f.track (0).steps[s] = lockedTrig (s);
    g.stepStageSlots[0][4][10].on = 1;
    g.noteStageLocks[4 * 8][0][10] = 0.5f;
    engine::movement::Movement lfo;
    lfo.active = 1;
    lfo.amount = 0.5f;
    g.shell.movements.set (0, 0, 2, lfo);
    g.shell.prepared.setLock (0, 60, 3, 70);

    f.processor.clearTrackSteps (0);
    EXPECT_EQ (f.shown(), juce::String ("T1  EVERY STEP CLEARED.  UNDO TO GET THEM BACK"));
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (f.track (0).steps[s], engine::Step {}) << s;
    EXPECT_EQ (g.stepStageSlots[0][4][10].on, 0);
    EXPECT_TRUE (std::isnan (g.noteStageLocks[4 * 8][0][10]));
    EXPECT_NE (g.shell.movements.get (0, 0, 2, 0).active, 0);
    EXPECT_EQ (g.shell.prepared.key (0, 60).locks[3], 70);
}

TEST (TrackOps, ClearingAutomationKeepsTheNotes)
{
    Fixture f;
    auto& g = f.graph();
    f.track (2).steps[1] = lockedTrig (5);
    f.track (2).steps[1].cycle.passes[0].locks[7] = 40;
    g.stageSlots[2][30].on = 1;
    engine::movement::Movement lfo;
    lfo.active = 1;
    g.shell.movements.set (2, 1, 0, lfo);
    g.shell.prepared.setLock (2, 64, 3, 70);

    f.processor.clearTrackAutomation (2);
    const auto& s = f.track (2).steps[1];
    EXPECT_EQ (s.trig, 1);
    EXPECT_EQ (s.pitch, 5);
    EXPECT_EQ (s.ratchet, 3);
    EXPECT_EQ (s.locks[3], -1);
    EXPECT_EQ (s.cycle.passes[0].locks[7], -1);
    EXPECT_EQ (g.stageSlots[2][30].on, 0);
    EXPECT_EQ (g.shell.movements.get (2, 1, 0, 0).active, 0);
    EXPECT_EQ (g.shell.prepared.setCount, 0u);
}

TEST (TrackOps, DuplicateCopiesStepsLocksMovementsAndSettingsButNotTheArp)
{
    Fixture f;
    auto& g = f.graph();
    auto& src = f.track (1);
    for (int s = 0; s < 16; s += 3)
        src.steps[s] = lockedTrig (s);
    src.speed = 2;
    src.length = 12;
    src.transpose = 7;
    src.arpSettings.rate = 5;
    g.stepStageSlots[1][3][44] = { 1, 0.25f, 0, 1.0f };
    engine::movement::Movement env;
    env.active = 1;
    env.kind = 1;
    g.shell.movements.set (1, 4, 1, env);
    g.shell.prepared.setLock (1, 62, 5, 33);

    f.processor.duplicateTrack (3, 3);
    f.clearMessage();
    f.processor.duplicateTrack (1, 6);
    EXPECT_EQ (f.shown(), juce::String ("T2  DUPLICATED TO  T7.  UNDO TO GET IT BACK"));
    auto& dst = f.track (6);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (dst.steps[s], src.steps[s]) << s;
    EXPECT_EQ (dst.speed, 2u);
    EXPECT_EQ (dst.length, 12u);
    EXPECT_EQ (dst.transpose, 7);
    EXPECT_EQ (dst.arpSettings.rate, engine::Track::ArpSettings {}.rate);
    EXPECT_EQ (g.stepStageSlots[6][3][44].on, 1);
    EXPECT_FLOAT_EQ (g.stepStageSlots[6][3][44].value, 0.25f);
    EXPECT_NE (g.shell.movements.get (6, 4, 1, 1).active, 0);
    EXPECT_EQ (g.shell.prepared.key (6, 62).locks[5], 33);
    EXPECT_EQ (f.raw (Processor::machineParamId (6)), f.raw (Processor::machineParamId (1)));
}

TEST (TrackOps, ResetKeepsSpeedAndBaseButNotLengthOrTranspose)
{
    Fixture f;
    auto& t = f.track (4);
    t.speed = 3;
    t.base = 48;
    t.length = 7;
    t.transpose = -5;
    t.steps[2] = lockedTrig (0);
    t.noteDefaults.velocity = 20;
    f.setParam (Processor::stageParamId (4, fxParam (196)), -20.0f); // mix_level

    f.processor.resetTrack (4);
    EXPECT_EQ (f.shown(), juce::String ("T5  RESET COMPLETELY.  UNDO TO GET IT BACK"));
    EXPECT_EQ (t.speed, 3u);
    EXPECT_EQ (t.base, 48);
    EXPECT_EQ (t.length, 16u);
    EXPECT_EQ (t.transpose, 0);
    EXPECT_EQ (t.noteDefaults.velocity, 100);
    EXPECT_EQ (t.steps[2].trig, 1);
    EXPECT_EQ (t.steps[2].locks[3], -1);
    auto* level = f.processor.fxParams[4][196];
    ASSERT_NE (level, nullptr);
    EXPECT_FLOAT_EQ (level->getValue(), level->getDefaultValue());
}

// ---- Tempo undo and services ----------------------------------------------------

TEST (TempoUndo, GoesBackWithinSixSecondsWhileNothingElseIsEdited)
{
    Fixture f;
    f.processor.tempoClock = fakeClock;
    fakeNow = 1000.0;
    f.setParam ("tempo", 120.0f);
    f.processor.serviceTempoUndo();
    EXPECT_FALSE (f.processor.tempoUndoable().undoable);

    // A knob turned from 120 through 121 ... 130 goes back to 120, not 129.
    for (int bpm = 121; bpm <= 130; ++bpm)
    {
        fakeNow += 0.2;
        f.setParam ("tempo", (float) bpm);
        f.processor.serviceTempoUndo();
    }
    fakeNow += 2.0;
    EXPECT_TRUE (f.processor.tempoUndoable().undoable);
    EXPECT_TRUE (f.processor.tempoUndo());
    EXPECT_EQ (f.shown(), juce::String ("TEMPO BACK TO 120 AT THE BAR"));
    EXPECT_FLOAT_EQ (f.processor.pendingTempo.load(), 120.0f);
    EXPECT_FALSE (f.processor.tempoUndo()); // no second undo while it waits

    // The audio thread reached the bar line: the message thread makes it permanent.
    f.processor.pendingTempoApplied.store (true);
    f.processor.serviceTempoUndo();
    EXPECT_NEAR (f.raw ("tempo"), 120.0f, 0.01f);
    EXPECT_LT (f.processor.pendingTempo.load(), 0.0f);
    EXPECT_FALSE (f.processor.tempoUndoable().undoable);
}

TEST (TempoUndo, RefusedAfterSixSecondsOrAnotherEdit)
{
    struct Case
    {
        double wait;
        bool edit;
        bool undoable;
    };
    const Case cases[] = { { 5.9, false, true }, { 7.0, false, false }, { 1.0, true, false } };
    for (const auto& c : cases)
    {
        Fixture f;
        f.processor.tempoClock = fakeClock;
        fakeNow = 50.0;
        f.setParam ("tempo", 127.5f);
        f.processor.serviceTempoUndo();
        fakeNow = 60.0;
        f.setParam ("tempo", 140.0f);
        f.processor.serviceTempoUndo();
        fakeNow += c.wait;
        if (c.edit)
            f.processor.setStepTrig (0, 0, true);
        EXPECT_EQ (f.processor.tempoUndo(), c.undoable) << c.wait;
        if (c.undoable)
            EXPECT_EQ (f.shown(), juce::String ("TEMPO BACK TO 127.50 AT THE BAR"));
    }
}

TEST (Services, DefaultsRequestsAndAudioSave)
{
    Fixture f;
    f.track (3).steps[0] = lockedTrig (0);
    f.processor.machineDefaultsRequest.store (11); // track 4, automation too
    f.processor.serviceDefaultsRequest();
    EXPECT_EQ (f.processor.machineDefaultsRequest.load(), -1);
    EXPECT_EQ (f.track (3).steps[0].trig, 1);
    EXPECT_EQ (f.track (3).steps[0].locks[3], -1);

    f.processor.energyResetRequest.store (true);
    f.setParam ("energy", 0.6f);
    f.processor.serviceEnergyReset();
    EXPECT_NEAR (f.raw ("energy"), 0.0f, 1e-4f);
    EXPECT_FALSE (f.processor.energyResetRequest.load());

    f.processor.audioSaveRequest.store (1);
    f.processor.serviceAudioSaveRequest();
    EXPECT_EQ (f.shown(), juce::String ("AUDIO SAVE  COULD NOT OPEN THE FILES"));
    EXPECT_EQ (f.processor.audioSaveRequest.load(), 0);
}

TEST (TrackOps, DeletingPutsTheBlankPatternsTrackOverItOnTheWorker)
{
    Fixture f;
    f.processor.patternWorker->stopAndReport(); // the pass runs here, when the test says
    f.track (2).steps[5] = lockedTrig (3);
    f.track (2).length = 9;
    f.track (5).steps[1] = lockedTrig (1);
    f.clearMessage();

    f.processor.deleteTrack (2);
    EXPECT_EQ (f.shown(), juce::String()); // told when the paste is applied
    EXPECT_EQ (f.track (2).steps[5].trig, 1);

    f.processor.trackPastePass();
    EXPECT_EQ (f.shown(), juce::String ("T3  DELETED.  UNDO TO GET IT BACK"));
    EXPECT_EQ (f.track (2).steps[5].trig, 0);
    EXPECT_EQ (f.track (2).length, 16u);
    EXPECT_EQ (f.track (5).steps[1], lockedTrig (1));

    // Without a blank pattern nothing happens and nothing is said.
    f.processor.startPattern.reset();
    f.clearMessage();
    f.processor.deleteTrack (5);
    f.processor.trackPastePass();
    EXPECT_EQ (f.shown(), juce::String());
    EXPECT_EQ (f.track (5).steps[1].trig, 1);
}

TEST (TrackOps, ADuplicateAskedOnTheAudioThreadRunsOnTheWorker)
{
    Fixture f;
    f.processor.patternWorker->stopAndReport();
    f.track (0).steps[0] = lockedTrig (2);
    f.processor.requestDuplicateTrack (0, 1);
    EXPECT_EQ (f.track (1).steps[0].trig, 0);
    f.processor.trackCopyPass();
    EXPECT_EQ (f.track (1).steps[0], f.track (0).steps[0]);
}
