// Playing a shell besides its pattern: live trigs and notes queued for the next
// block, their keys' ratchets, releases with their hooks, hushes, kills and the
// transposition plan's hold mode.

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace shelltest;

constexpr std::uint16_t kVoiced = 303;

// A machine that keeps its own voices and is tuned by the note it is given.
struct Voiced : Probe
{
    Voiced() : Probe (probe) {}
    bool ownsVoices() const override { return true; }
    bool tunedByNote() const override { return true; }
    void releaseNote (std::uint8_t n) override
    {
        ++noteReleases;
        released = n;
    }
    int noteReleases = 0;
    std::uint8_t released = 0;
};

std::unique_ptr<engine::Machine> makeVoiced (std::uint16_t kind, engine::Flavour)
{
    return kind == kVoiced ? std::make_unique<Voiced>() : makeProbe (kind, 0);
}

struct Hooks
{
    std::vector<std::string> calls;
    short lastNote = 0;
};

void install (engine::Shell& shell, Hooks& hooks)
{
    shell.hookUser = &hooks;
    shell.playedUser = &hooks;
    shell.onRelease = [] (void* u, unsigned track) {
        static_cast<Hooks*> (u)->calls.push_back ("release " + std::to_string (track));
    };
    shell.onReleased = [] (void* u, unsigned track, short note) {
        auto& h = *static_cast<Hooks*> (u);
        h.calls.push_back ("released " + std::to_string (track));
        h.lastNote = note;
    };
}

TEST (ShellPlay, SilencedTracksQueueNothing)
{
    for (const bool solo : { false, true })
    {
        Rig rig;
        auto& s = *rig.shell;
        (solo ? s.tracks[2].soloOut : s.tracks[2].muted) = 1;
        s.prepared.keyForWrite (2, 60).ratchet = 4;
        s.trig (2, 0.8f, 0);
        s.trigTimed (2, 0.8f, 1.0, 0);
        s.trigNote (2, 64, 0.8f, 0);
        s.playNote (2, 60, 0.8f, 0);
        s.playArpNote (2, 60, 0.8f, 1.0, 0);
        EXPECT_TRUE (s.sequencer.live.empty());
        EXPECT_TRUE (s.sequencer.pending.empty());
        EXPECT_EQ (s.tracks[2].base, 60);
    }
}

TEST (ShellPlay, LiveEntriesCarryTheirNoteOffsetRecordFlagAndLength)
{
    struct Case
    {
        const char* what;
        int call; // 0 trig, 1 trigTimed, 2 playNote, 3 playArpNote
        short note;
        double length;
        std::int8_t offset;
        std::uint8_t record, timed;
        float queuedLength;
    };
    const Case cases[] = {
        { "a trig is recorded", 0, 0, 0.0, 0, 1, 0, 1.0f },
        { "an audition trig brings its length", 1, 0, 2.5, 0, 0, 1, 2.5f },
        { "a timed trig lasts at least 1/64", 1, 0, 0.0, 0, 0, 1, 1.0f / 64.0f },
        { "a note below the base", 2, 50, 0.0, -10, 0, 0, 1.0f },
        { "a note far below the base", 2, -100, 0.0, -127, 0, 0, 1.0f },
        { "a note far above", 2, 300, 0.0, 127, 0, 0, 1.0f },
        { "an arp note at half speed counts sixteenths", 3, 67, 1.0, 7, 0, 1, 0.5f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& s = *rig.shell;
        s.tracks[1].speed = 2;
        switch (c.call)
        {
            case 0: s.trig (1, 0.6f, 12); break;
            case 1: s.trigTimed (1, 0.6f, c.length, 12); break;
            case 2: s.playNote (1, c.note, 0.6f, 12); break;
            default: s.playArpNote (1, c.note, 0.6f, c.length, 12); break;
        }
        ASSERT_EQ (s.sequencer.live.size(), 1u) << c.what;
        const auto& p = s.sequencer.live[0];
        EXPECT_EQ (p.track, 1u) << c.what;
        EXPECT_DOUBLE_EQ (p.time, s.sequencer.now + 12) << c.what;
        EXPECT_EQ (p.note, c.offset) << c.what;
        EXPECT_EQ (p.key, -1) << c.what;
        EXPECT_EQ (p.record, c.record) << c.what;
        EXPECT_EQ (p.timed, c.timed) << c.what;
        EXPECT_FLOAT_EQ (p.length, c.queuedLength) << c.what;
        EXPECT_TRUE (s.sequencer.pending.empty()) << c.what;
    }
    Rig rig;
    rig.shell->trig (8, 1.0f, 0);
    rig.shell->playNote (9, 60, 1.0f, 0);
    EXPECT_TRUE (rig.shell->sequencer.live.empty()) << "tracks above 7 are ignored";
}

TEST (ShellPlay, MidiKeysMoveTheBaseUnlessTheMachineIsTunedByTheNote)
{
    Rig plain;
    plain.setProbe (0);
    plain.shell->trigNote (0, 72, 0.9f, 0);
    EXPECT_EQ (plain.shell->tracks[0].base, 72);
    EXPECT_EQ (plain.shell->sequencer.live[0].note, 0);
    EXPECT_EQ (plain.shell->sequencer.live[0].record, 1);

    Rig tuned;
    tuned.shell->tracks[0].setMachineFrom (kVoiced, 0, &makeVoiced);
    tuned.shell->trigNote (0, 72, 0.9f, 0);
    EXPECT_EQ (tuned.shell->tracks[0].base, 60);
    EXPECT_EQ (tuned.shell->sequencer.live[0].note, 12);

    tuned.shell->tracks[0].pitch = 0; // "speed": the key sets the base again
    tuned.shell->trigNote (0, 48, 0.9f, 0);
    EXPECT_EQ (tuned.shell->tracks[0].base, 48);
}

TEST (ShellPlay, APreparedKeysRatchetQueuesTheFurtherHits)
{
    Rig rig;
    auto& s = *rig.shell;
    auto& key = s.prepared.keyForWrite (3, 64);
    key.ratchet = 3;
    key.rfall = 127;
    s.prepared.recount();
    s.playNote (3, 64, 1.0f, 0);
    ASSERT_EQ (s.sequencer.pending.size(), 2u);
    EXPECT_EQ (s.sequencer.pending[0].note, 4);
    EXPECT_FLOAT_EQ (s.sequencer.pending[0].velocity, 0.5f);
    EXPECT_EQ (s.sequencer.pending[0].timed, 0);
    s.playNote (3, 65, 1.0f, 0);
    EXPECT_EQ (s.sequencer.pending.size(), 2u) << "another key has no ratchet";

    s.sequencer.pending.clear();
    s.playArpNote (3, 64, 1.0f, 0.5, 0);
    ASSERT_EQ (s.sequencer.pending.size(), 2u);
    EXPECT_EQ (s.sequencer.pending[0].timed, 1);
    EXPECT_FLOAT_EQ (s.sequencer.pending[0].length, 0.5f);

    s.sequencer.pending.clear();
    s.prepared.on[3] = 0; // the store's outside entry answers instead
    s.playNote (3, 64, 1.0f, 0);
    EXPECT_TRUE (s.sequencer.pending.empty());
}

TEST (ShellPlay, AKeyLetGoInTheBlockItWasPressedStillPlaysItsNote)
{
    Rig rig;
    rig.setProbe (0);
    for (unsigned k = 0; k < engine::kSlots; ++k)
        rig.probeOf (0, k)->sustaining = true;
    rig.shell->playNote (0, 62, 0.8f, 5);
    rig.shell->releaseNote (0, 62);
    ASSERT_EQ (rig.shell->sequencer.live.size(), 1u);
    EXPECT_EQ (rig.shell->sequencer.live[0].keyUp, 1);
    rig.block();
    ASSERT_EQ (rig.shell->events[0].size(), 1u);
    EXPECT_EQ (rig.shell->events[0][0].keyUp, 1);
    EXPECT_TRUE (rig.current (0)->on) << "it sounds for its 10 ms";
}

TEST (ShellPlay, ReleasingANoteCallsItsHooksUnlessTheMachineOwnsItsVoices)
{
    Rig rig;
    Hooks hooks;
    install (*rig.shell, hooks);
    rig.setProbe (0);
    rig.shell->tracks[1].setMachineFrom (kVoiced, 0, &makeVoiced);
    rig.shell->trig (1, 1.0f, 0);
    rig.block();

    rig.shell->releaseNote (0, 60);
    EXPECT_EQ (hooks.calls, (std::vector<std::string> { "released 0", "release 0" }));
    EXPECT_EQ (hooks.lastNote, 60);

    hooks.calls.clear();
    rig.shell->releaseNote (1, 64);
    EXPECT_EQ (hooks.calls, (std::vector<std::string> { "released 1" }));
    auto* voiced = dynamic_cast<Voiced*> (rig.shell->tracks[1].currentMachine());
    ASSERT_NE (voiced, nullptr);
    EXPECT_EQ (voiced->released, 64);

    hooks.calls.clear();
    rig.shell->releaseNote (8, 60);
    EXPECT_TRUE (hooks.calls.empty());
}

TEST (ShellPlay, ReleasingATrackReachesTheMirrorAndTheHooks)
{
    Rig main, layer;
    main.shell->mirror = layer.shell.get();
    layer.shell->prepareMirrorOutput (256);
    Hooks hooks;
    install (*main.shell, hooks);
    main.setProbe (2);
    layer.setProbe (2);
    main.shell->trig (2, 1.0f, 0);
    main.block();
    ASSERT_TRUE (main.current (2)->on);
    ASSERT_TRUE (layer.current (2)->on);

    main.shell->releaseTrack (2);
    EXPECT_EQ (hooks.calls, (std::vector<std::string> { "released 2", "release 2" }));
    EXPECT_EQ (hooks.lastNote, -1);
    EXPECT_GT (main.current (2)->releases, 0);
    EXPECT_GT (layer.current (2)->releases, 0);

    main.shell->hushAll (2.0f);
    EXPECT_GT (main.shell->tracks[5].hushStep, 0.0f);
    EXPECT_GT (layer.shell->tracks[5].hushStep, 0.0f) << "the hush reaches the mirror";
}

TEST (ShellPlay, KillStopsOnlyContinuousMachinesAndMuteBarsStayPositive)
{
    Rig rig;
    rig.setProbe (0);
    rig.setProbe (1, ramp);
    rig.shell->trig (0, 1.0f, 0);
    rig.shell->trig (1, 1.0f, 0);
    rig.block();
    ASSERT_TRUE (rig.current (0)->on);
    rig.shell->killAll();
    EXPECT_TRUE (rig.current (0)->on);
    EXPECT_FALSE (rig.current (1)->on);

    rig.shell->setMusicalMuteBars (-3.0f);
    EXPECT_EQ (rig.shell->tracks[4].musicalMuteBars, 0.0f);
    rig.shell->setMusicalMuteBars (2.0f);
    EXPECT_EQ (rig.shell->tracks[7].musicalMuteBars, 2.0f);
}

TEST (ShellPlay, AuditionQueuesTheStepThroughTheSequencer)
{
    Rig rig;
    rig.shell->tracks[4].liveStep (6).trig = 1;
    const auto a = rig.shell->auditionStep (4, 6, 0, 0);
    EXPECT_EQ (a.scheduled, 1);
    ASSERT_FALSE (rig.shell->sequencer.pending.empty());
    EXPECT_EQ (rig.shell->sequencer.pending[0].audition, 1);
    EXPECT_EQ (rig.shell->auditionStep (4, 7, 0, 0).scheduled, 0);
}

TEST (ShellPlay, SwitchingToHoldReturnsTheTrackToItsOwnPitchAtOnce)
{
    Rig rig;
    auto& s = *rig.shell;
    auto& q = s.sequencer;
    q.xposeBars[0] = { 5, 5, 5, 5, 5, 5, 5, 5 };
    q.xposeMode[0] = engine::Sequencer::glide;
    q.start();
    rig.block();
    ASSERT_EQ (s.tracks[0].pitchTarget, 5.0f);
    q.xposeMode[0] = engine::Sequencer::hold;
    rig.block();
    EXPECT_EQ (s.tracks[0].pitchTarget, 0.0f);
    EXPECT_EQ (s.tracks[0].pitchRate, 0.0f) << "no glide";
    EXPECT_EQ (s.plannedBar[0], -1);
    const auto plan = q.xposePlan (0, 256);
    EXPECT_EQ (plan.value, 0);
    EXPECT_EQ (plan.valid, 0);
}
} // namespace
