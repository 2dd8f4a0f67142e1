// The sequencer's conduct hooks and the tracks' conduct passes: the published
// status, the input hash, move requests, the next-phrase preview and the
// passes the sequencer runs at each track's pass start.

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace shelltest;
using engine::conductpattern::Move;

engine::Step hit (int velocity = 100)
{
    engine::Step s;
    s.trig = 1;
    s.velocity = (std::uint8_t) velocity;
    return s;
}

// Track 0 plays four on the floor, track 1 an off-beat hat.
void groove (engine::Shell& shell)
{
    for (unsigned s : { 0u, 4u, 8u, 12u })
        shell.tracks[0].steps[s] = hit();
    for (unsigned s : { 2u, 6u, 10u, 14u })
        shell.tracks[1].steps[s] = hit (90);
}

TEST (ConductHooks, FreshSequencerPublishesTheDefaultStatus)
{
    auto seq = std::make_unique<engine::Sequencer>();
    const auto s = seq->conductPublished();
    EXPECT_EQ (s.landedAt, -1);
    EXPECT_FLOAT_EQ (s.intensity, 1.0f);
    EXPECT_EQ (s.lead, -1);
    EXPECT_EQ (s.pending, Move::None);
    EXPECT_EQ (seq->statusCount.load(), 0u);

    // A move asked while stopped is asked at position 0 and published at once.
    seq->askConductMove (Move::Tide, false);
    const auto asked = seq->conductPublished();
    EXPECT_EQ (asked.pending, Move::Tide);
    EXPECT_DOUBLE_EQ (asked.askedAt, 0.0);
    EXPECT_EQ (asked.landingBar, engine::conductpattern::Director::landingFor (0.0, seq->director.live.landing, false));
    EXPECT_EQ (seq->statusCount.load(), 2u) << "one write, bracketed by two increments";
}

TEST (ConductHooks, EveryConductInputChangesTheHash)
{
    Rig rig;
    groove (*rig.shell);
    auto& seq = rig.shell->sequencer;
    const auto& tracks = rig.shell->trackList;
    const std::uint64_t base = seq.conductInputs (tracks);
    EXPECT_EQ (seq.conductInputs (tracks), base);

    struct Case
    {
        const char* name;
        std::function<void (engine::Shell&)> change;
    };
    const Case cases[] = {
        { "motion", [] (engine::Shell& s) { s.tracks[3].motion = 0.5f; } },
        { "depth", [] (engine::Shell& s) { s.tracks[0].conductDepth = -0.4f; } },
        { "reach", [] (engine::Shell& s) { s.tracks[7].conductReach = 0.2f; } },
        { "bar energy", [] (engine::Shell& s) { s.sequencer.barEnergy[1] = 0.3f; } },
        { "mute", [] (engine::Shell& s) { s.tracks[2].muted = 1; } },
        { "solo", [] (engine::Shell& s) { s.tracks[2].soloOut = 1; } },
        { "gesture mask", [] (engine::Shell& s) { s.tracks[4].gestureMask = 0x10; } },
        { "auto steer", [] (engine::Shell& s) { s.sequencer.director.live.autoSteer = 1; } },
        { "x", [] (engine::Shell& s) { s.sequencer.director.live.x = 0.1f; } },
        { "y", [] (engine::Shell& s) { s.sequencer.director.live.y = 0.9f; } },
        { "moves", [] (engine::Shell& s) { s.sequencer.director.live.moves = 2; } },
        { "landing", [] (engine::Shell& s) { s.sequencer.director.live.landing = 16; } },
        { "lead", [] (engine::Shell& s) { s.sequencer.director.live.lead = 2; } },
        { "held", [] (engine::Shell& s) { s.sequencer.director.live.held = 0x80; } },
        { "pending", [] (engine::Shell& s) { s.sequencer.director.pending = Move::Turn; } },
        { "landing bar", [] (engine::Shell& s) { s.sequencer.director.landingBar = 12; } },
    };
    for (const auto& c : cases)
    {
        Rig other;
        groove (*other.shell);
        c.change (*other.shell);
        EXPECT_NE (other.shell->sequencer.conductInputs (other.shell->trackList), base) << c.name;
    }
}

TEST (ConductHooks, PreviewWorksOnCopiesOfTheNextPhrase)
{
    Rig rig;
    groove (*rig.shell);
    auto& seq = rig.shell->sequencer;
    rig.shell->tracks[0].conductDepth = 0.9f;
    rig.shell->tracks[1].conductDepth = 0.9f;
    rig.shell->tracks[2].steps[0] = hit();
    rig.shell->tracks[2].speed = 5; // 48 ticks a step: no pass starts in the next phrase's first bar

    engine::ConductPreview stopped;
    stopped.ready = true;
    EXPECT_FALSE (seq.previewConduct (rig.shell->trackList, stopped));
    EXPECT_FALSE (stopped.ready);
    EXPECT_EQ (stopped.inputs, 0u);
    for (unsigned t = 0; t < 8; ++t)
        EXPECT_FALSE (stopped.has[t]);

    seq.start();
    for (int i = 0; i < 20; ++i)
        rig.block();
    const std::uint64_t inputs = seq.conductInputs (rig.shell->trackList);
    const auto engineBefore = rig.shell->tracks[0].conduct.nextId;
    const auto seedBefore = rig.shell->tracks[0].conductSeed;
    const auto directorBar = seq.director.lastBar;

    engine::ConductPreview p;
    ASSERT_TRUE (seq.previewConduct (rig.shell->trackList, p));
    EXPECT_EQ (p.phrase, seq.nextTick / 384 + 1);
    EXPECT_EQ (p.inputs, inputs);
    for (unsigned t : { 0u, 1u })
    {
        EXPECT_TRUE (p.has[t]) << t;
        EXPECT_GE (p.tick[t], 384 * p.phrase) << t;
        EXPECT_LT (p.tick[t], 384 * p.phrase + 96) << t;
    }
    EXPECT_FALSE (p.has[2]) << "a slow track starts no pass in that bar";
    EXPECT_EQ (rig.shell->tracks[0].conduct.nextId, engineBefore) << "the live engine is untouched";
    EXPECT_EQ (rig.shell->tracks[0].conductSeed, seedBefore);
    EXPECT_EQ (seq.director.lastBar, directorBar);

    engine::ConductPreview again;
    seq.previewConduct (rig.shell->trackList, again);
    EXPECT_EQ (again.tick, p.tick);
    EXPECT_EQ (again.motifId, p.motifId);
    for (unsigned t = 0; t < 8; ++t)
        EXPECT_EQ (again.outputs[t].touched, p.outputs[t].touched) << "the same copies give the same preview";
}

TEST (ConductHooks, PassStartsRunEachTracksConductPassWithItsSeed)
{
    Rig rig;
    groove (*rig.shell);
    auto& seq = rig.shell->sequencer;
    seq.chanceHold.seed = 0x1234;
    seq.patternId = 0x42;
    rig.shell->tracks[0].conductDepth = 1.0f;
    rig.shell->tracks[1].conductDepth = 1.0f;
    rig.shell->tracks[1].muted = 1;
    rig.shell->tracks[1].conductMask = 0xFFFF;
    seq.start();
    for (int i = 0; i < 100; ++i) // past the first pass start of both tracks
        rig.block();

    EXPECT_EQ (rig.shell->tracks[0].conductSeed, seq.trackConductSeed (0));
    EXPECT_EQ (seq.trackConductSeed (0) & 1u, 1u);
    EXPECT_EQ (seq.conductBaseSeed() & 1u, 0u);
    EXPECT_EQ (seq.conductSeedApplied, seq.conductBaseSeed() ^ 0x4F6CDD1Du);
    EXPECT_EQ (rig.shell->tracks[1].conductMask, 0) << "a muted track's pass clears its mask";
    EXPECT_GT (seq.statusCount.load(), 0u);
    EXPECT_EQ (seq.statusCount.load() % 2u, 0u);
    EXPECT_TRUE (rig.finite());
}

TEST (TrackConduct, LineFollowsTheLoopAndTheGestureMask)
{
    Rig rig;
    engine::Track& t = rig.shell->tracks[0];
    t.steps[12] = hit (70);
    t.steps[13].ratchet = 3;
    t.start = 12;
    t.length = 4;
    t.gestureMask = 1u << 13;
    const auto line = t.conductLine();
    EXPECT_EQ (line[0].hit, 1);
    EXPECT_EQ (line[0].velocity, 70);
    EXPECT_EQ (line[1].hit, 1) << "the gesture mask inverts step 13";
    EXPECT_EQ (line[1].ratchet, 3);
    EXPECT_EQ (line[4], engine::conductpattern::Event {}) << "positions past the loop stay default";
    EXPECT_EQ (t.conductRole(), engine::conductpattern::Role::Unknown) << "no machine";
}

TEST (TrackConduct, SeedChangeRestartsTheEngineAndMutedPassesClear)
{
    Rig rig;
    groove (*rig.shell);
    engine::Track& t = rig.shell->tracks[0];
    t.conductDepth = 1.0f;
    for (std::uint64_t pass = 0; pass < 8; ++pass)
        t.conductPass (pass, 0.5f, 77, nullptr, 0, nullptr);
    EXPECT_EQ (t.conductSeed, 77u);
    EXPECT_FLOAT_EQ (t.conductLastDepth, 1.0f);

    const auto replay = [] (std::uint32_t seed) {
        Rig r;
        groove (*r.shell);
        engine::Track& tr = r.shell->tracks[0];
        tr.conductDepth = 1.0f;
        std::vector<std::uint16_t> masks;
        for (std::uint64_t pass = 0; pass < 8; ++pass)
        {
            tr.conductPass (pass, 0.5f, seed, nullptr, 0, nullptr);
            masks.push_back (tr.conductMask);
        }
        return masks;
    };
    EXPECT_EQ (replay (77), replay (77)) << "the same seed replays";

    // A new seed restarts the engine: the pass plays as on a fresh track.
    t.conductPass (8, 0.5f, 91, nullptr, 0, nullptr);
    EXPECT_EQ (t.conductSeed, 91u);
    Rig fresh;
    groove (*fresh.shell);
    engine::Track& f = fresh.shell->tracks[0];
    f.conductDepth = 1.0f;
    f.conductPass (8, 0.5f, 91, nullptr, 0, nullptr);
    EXPECT_EQ (t.conductMask, f.conductMask);
    EXPECT_EQ (t.conduct.output.touched, f.conduct.output.touched);
    EXPECT_EQ (t.conduct.output.steps, f.conduct.output.steps);

    t.conductMask = 0xFF;
    t.conductHeld = 1;
    t.muted = 1;
    t.conductPass (9, 0.5f, 91, nullptr, 0, nullptr);
    EXPECT_EQ (t.conductMask, 0);
    EXPECT_EQ (t.conductHeld, 0);
    EXPECT_EQ (t.conductChanges, 0);
}

TEST (TrackConduct, DrivenPassAddsTheReachUnlessAbsolute)
{
    Rig rig;
    groove (*rig.shell);
    engine::Track& t = rig.shell->tracks[0];
    engine::conductpattern::Plan plan;
    plan.active = true;
    struct Case
    {
        float amount, reach, drive;
        std::uint8_t absolute;
        float lastDepth;
    };
    const Case cases[] = {
        { 0.5f, 0.3f, 0.6f, 0, 0.8f },
        { 0.5f, 0.3f, -0.6f, 0, -0.8f },
        { 0.9f, 0.5f, 0.6f, 0, 1.0f },
        { 0.5f, 0.3f, 0.6f, 1, 0.5f },
        { 0.2f, -0.5f, 0.6f, 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        engine::conductpattern::Drive d;
        d.on = 1;
        d.amount = c.amount;
        d.drive = c.drive;
        d.absolute = c.absolute;
        t.conductReach = c.reach;
        t.conductPass (0, 0.5f, 5, &plan, 0, &d);
        EXPECT_FLOAT_EQ (t.conductLastDepth, c.lastDepth) << c.amount << " " << c.reach << " " << c.drive;
    }
}
} // namespace
