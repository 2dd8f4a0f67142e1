#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>

namespace
{
using namespace shelltest;
using engine::Shell;
using Event = engine::Shell::TrackEvent;

float at (const Rig& rig, unsigned track, unsigned i) { return rig.left[track][i]; }

TEST (ShellTrackEvent, ByteLayoutIsFixed)
{
    EXPECT_EQ (sizeof (Event), 792u);
    struct Field
    {
        const char* name;
        std::size_t offset, expected;
    };
    const Field fields[] = {
        { "offset", offsetof (Event, offset), 0 },
        { "velocity", offsetof (Event, velocity), 4 },
        { "locks", offsetof (Event, locks), 8 },
        { "kind", offsetof (Event, kind), 664 },
        { "step", offsetof (Event, step), 668 },
        { "noteOffset", offsetof (Event, noteOffset), 672 },
        { "lockDepth", offsetof (Event, lockDepth), 676 },
        { "gateScale", offsetof (Event, gateScale), 680 },
        { "hasArticulation", offsetof (Event, hasArticulation), 684 },
        { "articulation", offsetof (Event, articulation), 688 },
        { "timed", offsetof (Event, timed), 720 },
        { "length", offsetof (Event, length), 724 },
        { "keyUp", offsetof (Event, keyUp), 728 },
        { "resolved", offsetof (Event, resolved), 729 },
        { "note", offsetof (Event, note), 730 },
        { "lean", offsetof (Event, lean), 732 },
        { "chord", offsetof (Event, chord), 736 },
        { "gateSamples", offsetof (Event, gateSamples), 744 },
        { "held", offsetof (Event, held), 752 },
        { "legato", offsetof (Event, legato), 753 },
        { "tie", offsetof (Event, tie), 754 },
        { "endTie", offsetof (Event, endTie), 755 },
        { "secondary", offsetof (Event, secondary), 756 },
        { "mode", offsetof (Event, mode), 757 },
        { "cyclePass", offsetof (Event, cyclePass), 758 },
        { "layerLean", offsetof (Event, layerLean), 760 },
        { "voiceLocks", offsetof (Event, voiceLocks), 764 },
        { "wander", offsetof (Event, wander), 780 },
        { "seed", offsetof (Event, seed), 784 },
    };
    for (const auto& f : fields)
        EXPECT_EQ (f.offset, f.expected) << f.name;
    EXPECT_EQ (sizeof (engine::Machine::Articulation), 32u);
}

// The bytes of an event that no field owns: its pads and the articulation's own.
bool padsAreZero (const Event& e)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (&e);
    const std::pair<std::size_t, std::size_t> pads[] = { { 665, 3 }, { 673, 3 }, { 685, 3 }, { 688 + 21, 3 }, { 688 + 29, 3 },
                                                         { 721, 3 }, { 739, 5 }, { 759, 1 },  { 788, 4 } };
    for (auto [from, count] : pads)
        for (std::size_t i = 0; i < count; ++i)
            if (bytes[from + i] != 0)
                return false;
    return true;
}

TEST (ShellTrackEvent, StartsWithItsDefaultsAndEveryPadByteZero)
{
    alignas (Event) unsigned char storage[sizeof (Event)];
    std::memset (storage, 0xAB, sizeof storage);
    const Event& e = *new (storage) Event();
    EXPECT_TRUE (padsAreZero (e));
    EXPECT_EQ (e.step, Shell::kNoStep);
    EXPECT_EQ (e.locks[0], -1);
    EXPECT_EQ (e.locks[327], -1);
    EXPECT_FLOAT_EQ (e.lockDepth, 1.0f);
    EXPECT_FLOAT_EQ (e.gateScale, 1.0f);
    EXPECT_FLOAT_EQ (e.articulation.stepSeconds, 0.125f);
    EXPECT_FLOAT_EQ (e.articulation.scale, 1.0f);
    EXPECT_FLOAT_EQ (e.articulation.lengthSteps, 1.0f);
    EXPECT_EQ (e.voiceLocks[7].parameter, -1);
    EXPECT_EQ (e.seed, 0u);
    EXPECT_EQ (e.resolved, 0);

    // An event made from a queued note whose articulation carries stray bytes.
    Rig rig;
    rig.setProbe (0);
    auto& p = rig.queue (0, 10, 2);
    std::memset (static_cast<void*> (&p.articulation), 0xCD, sizeof p.articulation);
    p.articulation.accent = 0.5f;
    p.articulation.slide = p.articulation.amount = 0.0f;
    p.articulation.stepSeconds = 0.1f;
    p.articulation.scale = 1.0f;
    p.articulation.held = 0;
    p.articulation.lengthSteps = 2.0f;
    p.articulation.tie = 0;
    p.hasArticulation = 1;
    rig.block();
    ASSERT_EQ (rig.shell->events[0].size(), 1u);
    const Event& made = rig.shell->events[0][0];
    EXPECT_TRUE (padsAreZero (made));
    EXPECT_EQ (made.hasArticulation, 1);
    EXPECT_FLOAT_EQ (made.articulation.accent, 0.5f);
    EXPECT_FLOAT_EQ (rig.current (0)->articulation.lengthSteps, 2.0f) << "the machine got the sequencer's articulation";
}

TEST (Shell, ChokeComesBeforeATrigAtTheSameOffset)
{
    struct Case
    {
        const char* what;
        bool chokedTrackTrigs;
        bool soundsAtTheEnd;
    };
    const Case cases[] = {
        { "the choked track trigs at the choke's offset", true, true },
        { "the choked track only rings", false, false },
    };
    for (const auto& c : cases)
    {
        Rig rig (512);
        rig.setProbe (0);
        rig.setProbe (1);
        rig.shell->sequencer.chokeMask[0] = 1u << 1;
        rig.queue (1, 0);
        rig.block();
        ASSERT_GT (at (rig, 1, 500), 0.05f) << c.what;

        rig.queue (0, 100);
        if (c.chokedTrackTrigs)
            rig.queue (1, 100);
        rig.block();
        EXPECT_EQ (rig.shell->chokeCount[1], 1u);
        EXPECT_EQ (rig.shell->chokeAt[1][0], 100u);
        EXPECT_GT (std::abs (at (rig, 1, 50)), 0.05f) << c.what << ": sounds before the choke";
        EXPECT_EQ (std::abs (at (rig, 1, 511)) > 0.05f, c.soundsAtTheEnd) << c.what;
        EXPECT_GT (at (rig, 0, 511), 0.05f) << c.what << ": the choking track is not choked";
    }
}

TEST (Shell, ChordNotesGetOddSeedsDistinctFromTheRootAndEachOther)
{
    Rig rig;
    rig.setProbe (0);
    rig.shell->seed = 12345;
    rig.shell->tracks[0].liveStep (3).chord = { 4, 7, 12 };
    rig.queue (0, 20, 3);
    rig.block();

    std::set<std::uint32_t> seeds;
    std::set<int> notes;
    for (unsigned s = 0; s < engine::kSlots; ++s)
        if (Probe* p = rig.probeOf (0, s); p != nullptr && p->on)
        {
            seeds.insert (p->freeSeed);
            notes.insert (p->note);
            EXPECT_EQ (p->freeSeed & 1u, 1u) << "slot " << s;
        }
    EXPECT_EQ (seeds.size(), 4u);
    EXPECT_EQ (notes, (std::set<int> { 60, 64, 67, 72 }));
    const Event& e = rig.shell->events[0][0];
    EXPECT_EQ (e.seed & 1u, 1u);
    EXPECT_EQ (seeds.count (e.seed), 1u) << "the root note plays with the trig's own seed";
    EXPECT_EQ ((std::array<std::int8_t, 3> (e.chord)), (std::array<std::int8_t, 3> { 4, 7, 12 }));
}

TEST (Shell, TrigSeedsAreOddAndFollowTheShellsSeedAndThePattern)
{
    // Two shells with the same seed and pattern draw the same seeds; another
    // shell seed or pattern draws others.
    const auto seedsOf = [] (std::uint32_t shellSeed, std::uint64_t patternId) {
        Rig rig;
        rig.setProbe (2);
        rig.shell->seed = shellSeed;
        rig.shell->sequencer.patternId = patternId;
        std::vector<std::uint32_t> seeds;
        for (int b = 0; b < 4; ++b)
        {
            rig.queue (2, 5, b);
            rig.block();
            seeds.push_back (rig.shell->events[2][0].seed);
        }
        return seeds;
    };
    const auto a = seedsOf (7, 99);
    EXPECT_EQ (a, seedsOf (7, 99));
    EXPECT_NE (a, seedsOf (8, 99));
    EXPECT_NE (a, seedsOf (7, 100));
    for (auto s : a)
        EXPECT_EQ (s & 1u, 1u);
    EXPECT_EQ (std::set<std::uint32_t> (a.begin(), a.end()).size(), a.size()) << "each trig draws anew";
}

TEST (Shell, VelocityLeansTheTrig)
{
    struct Case
    {
        const char* what;
        int key;             // -1 live
        float velocity;
        int stepVelocity;    // the step's velocity byte, for step trigs
        float layerLean;
        float lean;
    };
    const Case cases[] = {
        { "live 100", -1, 100.0f / 127.0f, 0, 0.0f, 0.0f },
        { "live 127", -1, 1.0f, 0, 0.0f, 0.25f },
        { "live 0", -1, 0.0f, 0, 0.0f, -0.25f },
        { "live 50", -1, 50.0f / 127.0f, 0, 0.0f, -0.125f },
        { "a step trig leans by its step's velocity", 6, 0.0f, 127, 0.0f, 0.25f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.setProbe (0);
        if (c.key >= 0)
            rig.shell->tracks[0].liveStep ((unsigned) c.key).velocity = (std::uint8_t) c.stepVelocity;
        rig.queue (0, 0, c.key, c.velocity);
        rig.block();
        EXPECT_NEAR (rig.shell->events[0][0].lean, c.lean, 1e-6f) << c.what;
        EXPECT_NEAR (rig.shell->lastLean[0], c.lean, 1e-6f) << c.what;
        EXPECT_NEAR (rig.shell->tracks[0].stepEnergy, c.lean, 1e-6f) << c.what;
    }
}

TEST (Shell, LayerHitsLeanALaterTracksTrigsNearAnEarlierOnesTrig)
{
    Rig rig;
    rig.setProbe (0);
    rig.setProbe (1);
    auto& h = rig.shell->layerHits;
    h.on = 1;
    h.from = { 1, 1, 0, 0, 0, 0, 0, 0 };
    h.to = { 1, 0, 0, 0, 0, 0, 0, 0 };
    h.amount[1] = 0.5f;
    h.clockBase = 0;
    h.startUnit = 0;
    h.weights[0][0][1] = 1.0f;
    rig.queue (0, 100, -1, 1.0f);
    rig.queue (1, 130, -1, 100.0f / 127.0f); // within 48 samples
    rig.block();
    EXPECT_FLOAT_EQ (rig.shell->events[1][0].layerLean, 0.5f);
    EXPECT_FLOAT_EQ (rig.shell->events[1][0].lean, 0.5f);
    EXPECT_FLOAT_EQ (rig.shell->events[0][0].layerLean, 0.0f) << "track 0 never leans";

    rig.queue (0, 100, -1, 1.0f);
    rig.queue (1, 160, -1, 100.0f / 127.0f); // 60 samples away
    rig.block();
    EXPECT_FLOAT_EQ (rig.shell->events[1][0].layerLean, 0.0f);
}

TEST (Shell, LiveTrigWhoseKeyWentUpSoundsTenMilliseconds)
{
    Rig rig (256);
    rig.setProbe (0);
    for (unsigned s = 0; s < engine::kSlots; ++s)
        rig.probeOf (0, s)->sustaining = true;
    auto& p = rig.queue (0, 0);
    p.keyUp = 1;
    rig.block();
    Probe* probe = rig.current (0);
    ASSERT_NE (probe, nullptr);
    EXPECT_TRUE (probe->on) << "still down after 256 samples";
    EXPECT_GT (at (rig, 0, 255), 0.05f);
    rig.block();
    EXPECT_GT (at (rig, 0, 200), 0.05f) << "still sounding 456 samples in";
    rig.block();
    EXPECT_FALSE (probe->on) << "let go once 10 ms (480 samples at 48 kHz) have passed";
}

TEST (Shell, ResolvedEventsReplayTheSameNoteSeedWanderAndGate)
{
    Rig first;
    first.setProbe (4);
    first.shell->seed = 4242;
    first.shell->sequencer.patternId = 0x1234567890ull;
    auto& track = first.shell->tracks[4];
    track.wanderAmount = 1.0f;
    track.wanderSeed = 77;
    track.liveStep (9).chord = { 7, 0, 0 };
    track.transpose = 2;
    for (int step = 0; step < 16; ++step)
        first.queue (4, 10 + step, step, 0.7f);
    first.block();
    const auto played = first.shell->events[4];
    ASSERT_EQ (played.size(), 16u);

    // The replay on a shell with another seed keeps what the first resolved.
    Rig replay;
    replay.setProbe (4);
    replay.shell->seed = 1;
    replay.shell->events[4] = played;
    replay.shell->processScripted (replay.left, replay.right, replay.n);
    int wandering = 0;
    for (std::size_t k = 0; k < played.size(); ++k)
    {
        const Event& a = played[k];
        const Event& b = replay.shell->events[4][k];
        EXPECT_EQ (a.resolved, 1);
        EXPECT_EQ (a.note, 62) << "base 60, transposed by 2";
        EXPECT_EQ (b.note, a.note);
        EXPECT_EQ (b.seed, a.seed);
        EXPECT_EQ (b.wander, a.wander);
        EXPECT_EQ (b.gateSamples, a.gateSamples);
        EXPECT_EQ (b.chord, a.chord);
        EXPECT_EQ (b.lean, a.lean);
        wandering += a.wander != 0.0f;
        EXPECT_TRUE (a.wander == 0.0f || (a.wander >= 0.4f && a.wander < 1.0f)) << a.wander;
    }
    EXPECT_GT (wandering, 0);
    EXPECT_LT (wandering, 12) << "about two thirds of the steps get no wander";
    EXPECT_EQ (played[9].chord[0], 7);

    // A resolved event stored without a seed derives it from its position, the
    // shell's seed, the pattern and the track alone.
    const auto derived = [&] (std::uint32_t shellSeed) {
        Rig r;
        r.setProbe (4);
        r.shell->seed = shellSeed;
        r.shell->sequencer.patternId = 0x1234567890ull;
        r.shell->setTransport (8.0, 120.0, 4.0, true);
        Event e = played[3];
        e.seed = 0;
        r.shell->events[4].push_back (e);
        r.shell->processScripted (r.left, r.right, r.n);
        return r.shell->events[4][0].seed;
    };
    EXPECT_EQ (derived (5), derived (5));
    EXPECT_NE (derived (5), derived (6));
    EXPECT_EQ (derived (5) & 1u, 1u);
}

TEST (Shell, WanderDependsOnlyOnTrackStepSeedAndSalt)
{
    Rig rig;
    rig.setProbe (0);
    rig.shell->tracks[0].wanderAmount = 0.0f;
    rig.queue (0, 0, 5);
    rig.block();
    EXPECT_EQ (rig.shell->events[0][0].wander, 0.0f) << "no wander amount, no wander";
    EXPECT_EQ (rig.shell->tracks[0].stepSoundOffset, 0.0f);

    rig.shell->tracks[0].wanderAmount = 0.5f;
    std::array<float, 16> once {};
    for (unsigned pass = 0; pass < 2; ++pass)
        for (unsigned step = 0; step < 16; ++step)
        {
            rig.queue (0, 0, (int) step, pass == 0 ? 0.2f : 0.9f);
            rig.block();
            const float w = rig.shell->events[0][0].wander;
            if (pass == 0)
                once[step] = w;
            else
                EXPECT_EQ (w, once[step]) << "step " << step;
        }
}

TEST (Shell, AnEventPastTheBlockIsAppliedAtItsEnd)
{
    Rig rig;
    rig.setProbe (0);
    Event e;
    e.offset = 1000;
    e.velocity = 0.9f;
    rig.shell->events[0].push_back (e);
    rig.shell->processScripted (rig.left, rig.right, rig.n);
    EXPECT_EQ (rig.shell->events[0][0].resolved, 1);
    for (unsigned i = 0; i < rig.n; ++i)
        ASSERT_EQ (at (rig, 0, i), 0.0f) << i;
    rig.shell->events[0].clear();
    rig.shell->processScripted (rig.left, rig.right, rig.n);
    EXPECT_GT (at (rig, 0, 0), 0.05f) << "it sounds from the next block on";
}

struct HookLog
{
    int before = 0, trigs = 0, played = 0;
    unsigned lastOffset = 0, lastStep = 0, lastN = 99;
    std::uint8_t lastNote = 0;
    float lastDepth = 0.0f;
    engine::Knobs8 values {};
};

void installHooks (Shell& shell, HookLog& log)
{
    shell.hookUser = &log;
    shell.playedUser = &log;
    shell.beforeTrig = [] (void* u, unsigned, unsigned) { ++static_cast<HookLog*> (u)->before; };
    shell.onTrig = [] (void* u, unsigned, unsigned offset, std::uint8_t note, float, const engine::Knobs8& values, unsigned step,
                       float depth) {
        auto& l = *static_cast<HookLog*> (u);
        ++l.trigs;
        l.lastOffset = offset;
        l.lastNote = note;
        l.lastStep = step;
        l.lastDepth = depth;
        l.values = values;
    };
    shell.onPlayed = [] (void* u, const Shell&, unsigned n) {
        auto& l = *static_cast<HookLog*> (u);
        ++l.played;
        l.lastN = n;
    };
}

TEST (Shell, ABlockOfNoSamplesAppliesItsEventsAtOffsetZero)
{
    Rig rig;
    rig.setProbe (0);
    HookLog log;
    installHooks (*rig.shell, log);
    engine::Sequencer::Pending live;
    live.track = 0;
    live.velocity = 0.7f;
    rig.shell->sequencer.live.push_back (live);
    rig.shell->processTracks (rig.left, rig.right, 0);
    ASSERT_EQ (rig.shell->events[0].size(), 1u);
    EXPECT_EQ (rig.shell->events[0][0].resolved, 1);
    EXPECT_EQ (log.trigs, 1);
    EXPECT_EQ (log.lastOffset, 0u);
    EXPECT_EQ (log.played, 1);
    EXPECT_EQ (log.lastN, 0u);
    EXPECT_TRUE (rig.current (0)->on);
}

TEST (Shell, HooksSeeEveryAppliedTrigButNotTheEarlyCopy)
{
    Rig rig (512);
    rig.setProbe (2);
    rig.shell->tracks[2].params[0] = 33;
    HookLog log;
    installHooks (*rig.shell, log);
    rig.shell->sequencer.lookAhead[2] = 100.0; // the track's notes leave 100 samples early
    auto& p = rig.queue (2, 300, 4);
    p.locks[1] = 90;
    rig.block();

    ASSERT_EQ (rig.shell->events[2].size(), 2u);
    EXPECT_EQ (rig.shell->events[2][0].mode, 1);
    EXPECT_EQ (rig.shell->events[2][0].offset, 200u);
    EXPECT_EQ (rig.shell->events[2][1].mode, 2);
    EXPECT_EQ (log.before, 1);
    EXPECT_EQ (log.trigs, 1);
    EXPECT_EQ (log.lastOffset, 300u);
    EXPECT_EQ (log.lastStep, 4u);
    EXPECT_EQ (log.lastNote, 60);
    EXPECT_FLOAT_EQ (log.lastDepth, 1.0f);
    EXPECT_EQ (log.values[0], 33);
    EXPECT_EQ (log.values[1], 90) << "the first effective values carry the trig's locks";
    EXPECT_EQ (log.played, 1);
    int triggers = 0;
    for (unsigned s = 0; s < engine::kSlots; ++s)
        if (Probe* pr = rig.probeOf (2, s))
            triggers += pr->triggers;
    EXPECT_EQ (triggers, 1) << "the note plays once, at the early copy";
}

TEST (Shell, ProcessSumsTheTracksAtUnitGain)
{
    Rig rig;
    rig.setProbe (0);
    rig.setProbe (5);
    rig.queue (0, 0);
    rig.queue (5, 0);
    std::vector<float> l (rig.n), r (rig.n);
    rig.shell->process (l.data(), r.data(), rig.n);
    EXPECT_GT (l[100], 0.1f);
    Rig single;
    single.setProbe (0);
    single.queue (0, 0);
    single.block();
    EXPECT_NEAR (l[100], 2.0f * at (single, 0, 100), 1e-6f);
}

TEST (Shell, PitchPointsKeepOffsetOrderAndDropTheFifth)
{
    Rig rig;
    auto& s = *rig.shell;
    s.pitchPoint (1, 50, 1.0f, 0.0);
    s.pitchPoint (1, 10, 2.0f, 0.0);
    s.pitchPoint (1, 50, 3.0f, 0.0);
    s.pitchPoint (1, 0, 4.0f, 0.0);
    s.pitchPoint (1, 5, 5.0f, 0.0);
    s.pitchPoint (9, 5, 5.0f, 0.0);
    ASSERT_EQ (s.pitchPointCount[1], 4u);
    EXPECT_FLOAT_EQ (s.pitchPoints[1][0].semitones, 4.0f);
    EXPECT_FLOAT_EQ (s.pitchPoints[1][1].semitones, 2.0f);
    EXPECT_FLOAT_EQ (s.pitchPoints[1][2].semitones, 1.0f);
    EXPECT_FLOAT_EQ (s.pitchPoints[1][3].semitones, 3.0f) << "a point goes after those with the same offset";
}

TEST (Shell, PitchPlanJumpsOnAMovedSongPositionAndGlidesFromBarToBar)
{
    struct Case
    {
        const char* what;
        std::uint8_t mode;
        std::int64_t plannedBefore;
        std::uint64_t nextTick;
        unsigned points;
        float firstSemitones;
        double firstGlide; // in steps
        std::int64_t plannedAfter;
    };
    // Bars 0..7 transpose by 0, 5, 3, 0, 0, 7, 0, 0; one step is 6000 samples.
    const Case cases[] = {
        { "glide into the next bar inside the block", engine::Sequencer::glide, -1, 90, 1, 5.0f, 1.0, 1 },
        { "a jump of the song position", engine::Sequencer::glide, 0, 5 * 96 + 10, 1, 7.0f, 0.0, 5 },
        { "consecutive bars glide", engine::Sequencer::glide, 4, 5 * 96 + 10, 1, 7.0f, 1.0, 5 },
        { "jump mode never glides", engine::Sequencer::jump, 4, 5 * 96 + 10, 1, 7.0f, 0.0, 5 },
        { "hold leaves the track untransposed", engine::Sequencer::hold, 4, 5 * 96 + 10, 0, 0.0f, 0.0, -1 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& s = *rig.shell;
        auto& q = s.sequencer;
        q.playing = 1;
        q.now = 1000.0;
        q.nextTick = c.nextTick;
        q.nextTickTime = q.now + 100.0;
        q.xposeMode[0] = c.mode;
        q.xposeBars[0] = { 0, 5, 3, 0, 0, 7, 0, 0 };
        s.plannedBar[0] = c.plannedBefore;
        ASSERT_DOUBLE_EQ (q.samplesPerStep, 6000.0);
        s.planPitch (8192);
        ASSERT_EQ (s.pitchPointCount[0], c.points) << c.what;
        if (c.points > 0)
        {
            EXPECT_FLOAT_EQ (s.pitchPoints[0][0].semitones, c.firstSemitones) << c.what;
            EXPECT_DOUBLE_EQ (s.pitchPoints[0][0].glide, c.firstGlide * 6000.0) << c.what;
        }
        EXPECT_EQ (s.plannedBar[0], c.plannedAfter) << c.what;
    }
    // A bar line inside the block lands at its own offset.
    Rig rig;
    auto& q = rig.shell->sequencer;
    q.playing = 1;
    q.nextTick = 90;
    q.nextTickTime = 100.0;
    q.xposeBars[0] = { 0, 5, 0, 0, 0, 0, 0, 0 };
    rig.shell->planPitch (8192);
    EXPECT_EQ (rig.shell->pitchPoints[0][0].offset, 6100u);
}

TEST (Shell, ContinuationEndsTiesAndReleasesLocksWhileTheSoundRingsOn)
{
    Rig rig;
    rig.setProbe (3);
    auto& p = rig.queue (3, 0);
    p.locks[2] = 100;
    rig.block();
    auto& track = rig.shell->tracks[3];
    ASSERT_NE (track.locksActive, 0);
    track.holdTie();
    rig.shell->sequencer.open[3].locksOpen = 1;
    rig.shell->processContinuation (rig.left, rig.right, rig.n);
    EXPECT_EQ (track.locksActive, 0);
    EXPECT_EQ (track.tieSlots, 0u);
    EXPECT_TRUE (rig.shell->sequencer.open[3].empty());
    EXPECT_GT (at (rig, 3, 100), 0.05f) << "the note keeps sounding";
    EXPECT_TRUE (rig.shell->anyAudible());
}

TEST (Shell, TracksAboveSevenAreIgnored)
{
    Rig rig;
    rig.queue (8, 0);
    rig.block();
    for (const auto& e : rig.shell->events)
        EXPECT_TRUE (e.empty());
    rig.shell->renderTrackOwn (8, rig.left[0], rig.right[0], rig.n);
    rig.shell->mirrorReleaseTrack (9);
    rig.shell->mirrorReleaseNote (12, 60);
    SUCCEED();
}
} // namespace
