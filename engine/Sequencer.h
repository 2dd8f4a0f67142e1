#pragma once

// The step sequencer of one engine shell. It runs a clock of six ticks per
// sixteenth (96 per bar), schedules every tick somewhat before it is due,
// decides for each of the eight tracks whether its step sounds (trig, mute,
// chain turn, energy, trig condition, note cycle), places sounding steps as
// pending events (micro timing, groove, gravity, flow, ratchets, arpeggios,
// lock releases) and hands the block's due events to the shell through two
// callbacks, in time order, with their offsets inside the block.
//
// Besides the patterns it queues live trigs, the rest of a ratchet played live
// and auditions of single steps, and it answers questions about what will play
// (forecasts, note-cycle passes, transposition plans).
//
// Determinism: every musical choice is a fixed hash of the seeds, the track,
// the step and the iteration, and events of equal time are delivered in the
// order they were queued, so a pattern plays the same way every time.
//
// Everything runs on the audio thread (the shell calls in). The queues are
// reserved when the sample rate is set, so a block does not allocate.
//
// Topic files: Sequencer.cpp (clock, process, scheduling), SequencerPlacement.cpp
// (placing a sounding step), SequencerLive.cpp (live trigs, ratchets, audition,
// queue upkeep), SequencerForecast.cpp (forecast, note cycles, transposition).

#include "engine/Callback.h"
#include "engine/Conditions.h"
#include "engine/Gravity.h"
#include "engine/Machine.h"
#include "engine/Relations.h"
#include "engine/Step.h"
#include "engine/GestureHost.h"
#include "engine/conduct/Director.h"
#include "engine/conduct/Engine.h"
#include "engine/machines/ensemble/Groove.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace engine
{
class Track;

// What conducting will write into each track at the start of the next phrase
// (the sequencer's preview; also named Sequencer::ConductPreview).
struct ConductPreview
{
    bool ready = false;
    std::uint64_t phrase = 0;
    conductpattern::Plan plan {};
    std::array<conductpattern::Output, 8> outputs {};
    std::array<bool, 8> has {};
    std::array<std::uint64_t, 8> tick {};
    std::array<std::uint16_t, 8> motifId {};
    std::uint64_t inputs = 0;
};

class Sequencer
{
public:
    static constexpr unsigned kTracks = 8;
    static constexpr unsigned kQueue = 4096;    // pending events reserved ahead
    static constexpr unsigned kLiveQueue = 256; // live entries reserved ahead
    static constexpr unsigned kHitsPerBlock = 64;
    static constexpr unsigned kCapture = 64;
    static constexpr unsigned kTicksPerStep = 6;  // ticks per sixteenth
    static constexpr unsigned kTicksPerBar = 96;
    static constexpr std::uint32_t kNoStep = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu; // closeOpen: no key is kept
    static constexpr std::uint32_t kTailSalt = 4096;    // added to the step for a ratchet tail's condition

    // How a track's per-bar transpositions apply: the sequencer adds them to
    // each new note (hold), or the shell moves the track's pitch at bar lines
    // at once (jump) or with a glide (glide).
    enum XposeMode : std::uint8_t
    {
        hold = 0,
        jump = 1,
        glide = 2
    };

    // One queued event.
    struct Pending
    {
        double time = 0.0;          // absolute sample position
        std::uint32_t track = 0;
        float velocity = 0.0f;
        std::array<std::int16_t, kWideParams> locks = [] {
            std::array<std::int16_t, kWideParams> l {};
            l.fill (-1);
            return l;
        }();
        std::uint8_t release = 0;   // 1: a lock release
        std::int32_t key = -1;      // the step of a pattern note, -1 none
        std::int8_t note = 0;       // semitones from the track's base note
        float lockDepth = 1.0f;
        std::uint8_t record = 0;
        float gateScale = 1.0f;
        std::uint8_t timed = 0;     // carries its own length
        std::uint8_t keyUp = 0;
        float length = 1.0f;        // track steps
        std::uint8_t secondary = 0; // from a muted track that is heard
        std::uint8_t aheadState = 0; // 0 normal, 1 the early copy, 2 an early copy was made
        double dueTime = 0.0;       // of an early copy: the time of its original
        Machine::Articulation articulation {};
        std::uint8_t hasArticulation = 0;
        std::uint8_t tie = 0;
        std::uint8_t endTie = 0;
        std::uint8_t keepKey = 0;
        std::uint8_t hitOnly = 0;   // delivered only as a hit offset
        std::uint8_t audition = 0;
        std::uint8_t pass = 0;      // note-cycle pass, 0 none
        std::uint32_t seedSalt = 0; // odd per-note salt, 0 none
    };

    // The note whose end waits for the track's next trig.
    struct OpenNote
    {
        std::uint8_t tie = 0;
        std::uint8_t locksOpen = 0;
        std::uint8_t arpOpen = 0;
        double time = 0.0;
        double samplesPerTrackStep = 1.0;
        std::int32_t step = -1;
        std::uint16_t machineKind = 0;
        std::uint32_t loopLength = 0;
        std::uint32_t speed = 0;

        bool empty() const noexcept { return tie == 0 && locksOpen == 0 && arpOpen == 0; }
    };

    // The extra fields of the event being delivered, read by the shell inside
    // a callback; neutral between events.
    struct Current
    {
        Machine::Articulation articulation {};
        std::uint8_t hasArticulation = 0;
        std::uint8_t timed = 0;
        float length = 1.0f;
        std::uint8_t keyUp = 0;
        std::uint8_t tie = 0;
        std::uint8_t secondary = 0;
        std::uint8_t pass = 0;
        std::uint32_t seedSalt = 0;
        std::uint8_t aheadState = 0;
        std::uint8_t endTie = 0;
        std::int32_t step = -1;
    };

    // The first queued note of a track after a block.
    struct NextPending
    {
        std::uint8_t set = 0;
        double after = 0.0;
        std::uint8_t secondary = 0;
        std::int32_t key = -1;
        std::uint8_t pass = 0;
    };

    // One live note taken while the fold-take records.
    struct CaptureEntry
    {
        std::uint32_t track = 0;
        double position = 0.0; // steps since the sequencer started
        float velocity = 0.0f;
        std::int8_t note = 0;
    };

    // What an audition of a step did.
    struct AuditionResult
    {
        std::uint8_t scheduled = 0; // at least one event was queued
        std::uint8_t aligned = 0;   // the transport runs: it waits for the track's next step
        std::uint64_t tick = 0;     // the tick of that step
        double seconds = 0.0;       // time until then
    };

    // Whether a step sounds as far as its note cycle is concerned, and which
    // pass plays: -1 a rest, 0 the step itself, k the cycle's pass k - 1.
    struct CycleSound
    {
        bool sounds = true;
        int pass = 0;
        std::uint64_t passes = 0; // the pass count the cycle position came from
    };

    // The next position of a step's note cycle: pass 0 the step itself, k the
    // cycle's pass k - 1, 255 a rest.
    struct CycleComing
    {
        std::uint8_t position = 0;
        std::uint8_t pass = 0;
    };

    // How a track's transposition moves inside a block.
    struct XposePlan
    {
        std::int8_t value = 0;      // the transposition now
        std::uint8_t changes = 0;   // it changes inside the block
        std::uint32_t offset = 0;   // samples from the block start to the change
        std::int8_t nextValue = 0;
        std::uint8_t valid = 0;     // the plan follows the running bar
        std::uint64_t bar = 0;      // the bar at the block start
    };

    // Per step index: 1 when the step will sound in the track's current loop.
    using Forecast = std::array<std::uint8_t, kPatternSteps>;

    using Locks = std::array<std::int16_t, kWideParams>;
    // (track, velocity, offset, locks, step (the event's key), note offset, lock depth, gate scale)
    using NoteCallback = Callback<void (std::uint32_t, float, std::uint32_t, const Locks&, std::uint32_t, std::int8_t, float, float)>;
    // (track, offset)
    using ReleaseCallback = Callback<void (std::uint32_t, std::uint32_t)>;

    Sequencer();
    Sequencer (const Sequencer&) = delete;
    Sequencer& operator= (const Sequencer&) = delete;

    // ======== clock and scheduling (Sequencer.cpp)

    // Reserves the queues, stores the rate and recomputes the step length;
    // while playing the next tick keeps its time. Message thread.
    void setSampleRate (float rate);
    // Clamps to 20..300 BPM and recomputes the step length; while playing the
    // next tick keeps its time.
    void setTempo (float bpm) noexcept;

    void start() noexcept;
    void stop() noexcept;
    // Starts in step with another sequencer (a pattern launched into a running
    // one): the ticks it already scheduled ahead are scheduled again here.
    void startAlignedTo (const Sequencer& other) noexcept;
    // Which tracks wait for their turn in the current bar.
    void updateWaiting() noexcept;

    // Pattern iterations (16 steps) from the origin to a time, at least 0.
    std::uint64_t iterationAt (double time) const noexcept;
    std::uint64_t patternIteration() const noexcept;
    // Steps since the start, 0 when stopped.
    double recordPosition() const noexcept;
    // The sixteenth (0..15) at the block start; 0 when stopped.
    std::uint32_t currentStepAtNow() const noexcept;
    // The track's loop position at the block start, without rotation or reversal.
    std::uint32_t currentStepOf (const Track& track) const noexcept;
    std::uint64_t gestureOrigin() const noexcept { return gestureOriginTick; }
    double samplesUntilNextBar() const noexcept;
    // Samples to the bar line on which patterns launch; 0 when stopped.
    double samplesUntilBarLineStep() const noexcept;
    // The chance hold of the current pattern iteration's period.
    bool chanceHoldState() const noexcept;
    std::uint64_t holdSeed() const noexcept { return chanceHold.seed; }

    // One block: the live entries, the ticks due ahead, then every queued event
    // due before the block's end, through the callbacks; then the clock moves on.
    void process (std::uint32_t frames, const std::vector<Track*>& tracks, NoteCallback onNote, ReleaseCallback onRelease) noexcept;

    // Schedules one tick for all tracks (track < 0) or for one track.
    void scheduleStep (std::uint64_t tick, double time, const std::vector<Track*>& tracks, int track) noexcept;

    // "1/32", "1/16", "1/8", "1/4", "1/2", "1 BAR"; index 1 for an unknown index.
    static const char* glideName (std::uint8_t index) noexcept;

    // ======== live trigs, audition and the queue (SequencerLive.cpp)

    void liveTrig (std::uint32_t track, float velocity, std::uint32_t offset, std::int8_t note, bool record) noexcept;
    void liveTimed (std::uint32_t track, float velocity, std::uint32_t offset, std::int8_t note, float length) noexcept;
    // Queues the hits after the first of a ratchet played live (count at most 8).
    void liveRatchet (std::uint32_t track, float velocity, std::uint32_t offset, std::int8_t note, std::uint8_t count,
                      std::int8_t space, std::uint8_t fall, std::uint8_t curve, float length) noexcept;
    // Marks the newest untimed live entry of the track and note as key-up.
    bool tapQueued (std::uint32_t track, std::int8_t note) noexcept;
    AuditionResult auditionStep (const std::vector<Track*>& tracks, std::uint32_t track, std::uint32_t step, std::uint32_t pass,
                                 std::uint64_t tick) noexcept;
    void cancelAudition (std::uint32_t track) noexcept;
    void forgetQueued() noexcept;
    void forgetQueued (std::uint32_t track) noexcept;
    void dropQueuedHits (int track) noexcept;
    void forgetRuntimeState (std::uint32_t track, std::uint32_t step) noexcept;
    // Ends what waits for the track's next trig at time T; keepKey is a step
    // whose releases are kept, or kNoKey.
    void closeOpen (std::uint32_t track, double time, bool release, std::uint32_t keepKey) noexcept;
    void closeAllOpen (double time) noexcept;

    // ======== forecasts, note cycles and transposition (SequencerForecast.cpp)

    CycleSound cycleSounds (const Track& track, std::uint32_t t, std::uint32_t step, const Step& played,
                            std::uint64_t counter) const noexcept;
    std::uint64_t playedPasses (const Track& track, std::uint32_t t, std::uint64_t counter) const noexcept;
    CycleComing cycleComing (Track& track, std::uint32_t t, std::uint32_t step) const noexcept;
    Forecast forecast (const std::vector<Track*>& tracks, std::uint32_t track) const noexcept;
    XposePlan xposePlan (std::uint32_t track, std::uint32_t frames) const noexcept;

    // ======== conduct hooks (SequencerConduct.cpp)

    // The conduct status as published for other threads.
    struct ConductStatus
    {
        conductpattern::Move pending = conductpattern::Move::None;
        conductpattern::Move active = conductpattern::Move::None;
        conductpattern::Move landed = conductpattern::Move::None;
        bool automatic = false;
        std::int64_t landingBar = 0;
        std::int64_t moveStart = 0;
        std::int64_t moveEnd = 0;
        std::int64_t landedAt = -1;
        double askedAt = 0.0;
        float arc = 0.0f;
        float intensity = 1.0f;
        std::int8_t lead = -1;
        bool peak = false;
        std::uint8_t round = 0;
        std::uint8_t rounds = 0;
        std::uint32_t cycle = 0;
        conductpattern::MovePhase phase = conductpattern::MovePhase::None;
        std::array<conductpattern::MoveTag, kTracks> tags {};
    };

    using ConductPreview = engine::ConductPreview;

    // The taking-part tracks (mask) and the strongest of their conduct depths.
    void v2Depth (const std::vector<Track*>& tracks, std::uint64_t bar, float& depth, std::uint16_t& mask) const noexcept;
    std::array<conductpattern::DirectorTrack, 16> directorTracks (const std::vector<Track*>& tracks,
                                                                  std::uint64_t bar) const noexcept;
    void askConductMove (conductpattern::Move m, bool now) noexcept;
    void publishConduct() noexcept;
    ConductStatus conductPublished() const noexcept;
    // A hash of everything that changes what conducting does. Reads the live
    // tracks: the caller holds the lock that guards them.
    std::uint64_t conductInputs (const std::vector<Track*>& tracks) const noexcept;
    // Works on copies of the conductor, the director and the tracks' engines;
    // reads the live tracks, so the caller holds the lock that guards them.
    bool previewConduct (const std::vector<Track*>& tracks, ConductPreview& out) const noexcept;

    // The seed of the conductor and director for the pattern (bit 0 clear) and
    // the seed of one track's conduct engine.
    std::uint32_t conductBaseSeed() const noexcept;
    std::uint32_t trackConductSeed (unsigned track) const noexcept;
    // Whether the director has anything to do this bar.
    static bool directorBusy (const conductpattern::Director& d) noexcept;
    // Plans a bar with the given conductor and director (reset to the pattern's
    // seeds when they changed); answers the plan.
    const conductpattern::Plan& planConductBar (conductpattern::Conductor& c, conductpattern::Director& d,
                                                std::uint32_t& applied, const std::vector<Track*>& tracks,
                                                std::uint64_t bar) const noexcept;
    // The conduct and gesture passes of the tracks that start a pass on this tick.
    void conductTick (std::uint64_t tick, const std::vector<Track*>& tracks, const gesture::Snapshot* snapshot,
                      const std::array<std::uint8_t, kTracks>& passStarts) noexcept;

    conductpattern::Conductor conductor {};
    conductpattern::Director director {};
    std::uint32_t conductSeedApplied = 0;
    std::int64_t conductPlannedBar = -1;
    const conductpattern::Plan* conductPlan = nullptr; // the plan of the current tick, or none
    std::atomic<std::uint32_t> statusCount { 0 };
    ConductStatus status {};

    // ======== members

    // Clock.
    float sampleRate = 44100.0f;
    float tempo = 120.0f;
    double samplesPerStep = 5512.5; // one sixteenth
    double now = 0.0;               // the current block's start
    double origin = 0.0;            // position of tick 0
    double nextTickTime = 0.0;
    double lastBarTime = -1.0;
    std::uint32_t currentStep = 0;  // (nextTick / 6) mod 16
    std::uint64_t nextTick = 0;     // 6 ticks per step, 96 per bar
    std::uint8_t playing = 0;
    std::uint8_t recordLive = 0;    // live trigs marked for recording are written into the pattern
    std::uint8_t fill = 0;          // the global fill switch
    std::uint8_t launchWaiting = 0;
    gravity::State gravity {};
    std::uint64_t gestureOriginTick = 0;

    // Per track.
    std::array<std::uint64_t, kTracks> earlyTick { ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull };
    std::array<OpenNote, kTracks> open {};
    std::array<std::array<float, kPatternSteps>, kTracks> heldSteps {};
    std::array<double, kTracks> lastTrigTime { -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300 };
    std::array<double, kTracks> lastKeyedTrigTime { -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300 };
    std::array<double, kTracks> lookAhead {};
    std::array<double, kTracks> sendAhead {};
    std::array<std::uint8_t, kTracks> prev {};
    std::array<std::array<std::uint8_t, kPatternSteps>, kTracks> once {};
    std::array<std::array<std::uint32_t, kPatternSteps>, kTracks> stepHits {};
    // The last flow result: the step it was computed on, the step it slides
    // into (-1 none) and its strength.
    std::array<std::uint32_t, kTracks> flowStep {};
    std::array<std::int32_t, kTracks> flowTarget { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::array<float, kTracks> flowValue {};
    std::array<float, kTracks> lastLean {};
    std::array<std::uint8_t, kTracks> previewHeld {};
    std::array<std::array<std::uint32_t, kHitsPerBlock>, kTracks> hitOffsets {};
    std::array<std::uint32_t, kTracks> hitCount {};
    std::array<NextPending, kTracks> nextPending {};
    std::array<std::array<std::int8_t, 8>, kTracks> xposeBars {};
    std::array<std::uint8_t, kTracks> xposeMode { jump, jump, jump, jump, jump, jump, jump, jump };
    std::array<std::uint8_t, kTracks> xposeGlide { 1, 1, 1, 1, 1, 1, 1, 1 };
    // Per track the tracks (bit k) that its trigs choke.
    std::array<std::uint8_t, kTracks> chokeMask {};

    // Energy: written by the performance macros before each block (-1..1), and
    // the copy taken at each bar line.
    std::array<float, kTracks> energy {};
    std::array<float, kTracks> barEnergy {};

    // Gestures and the FX pad.
    gesture::Host gestures;
    fxsend::FxPadHost fxPad;

    // Groove: two copies of the state and the selector naming the one in use,
    // each track's response, and the field of the current bar.
    std::array<groove::State, 2> grooveStates {};
    std::uint8_t grooveSelect = 0;
    std::array<groove::Response, kTracks> grooveResponses {};
    groove::Field grooveField {};
    groove::State grooveFieldState {};
    std::uint64_t grooveFieldBar = 0;
    std::uint8_t grooveCached = 0;

    relations::Relations relations;
    condition::ChanceHold chanceHold {};
    std::uint64_t patternId = 0;
    std::int32_t auditionPass = -1;
    std::uint8_t waitingMask = 0;

    // Queues.
    std::vector<Pending> pending;
    std::vector<Pending> live;
    std::array<CaptureEntry, kCapture> capture {};
    std::uint32_t captureCount = 0;
    std::uint8_t captureOn = 0;
    Current current {};

private:
    // One sounding step to place, as scheduling found it.
    struct Placement
    {
        Track* track = nullptr;
        std::uint32_t t = 0;            // track index
        std::uint32_t s = 0;            // step index
        const Step* step = nullptr;     // the played step (before its cycle pass)
        CycleSound cycle {};
        std::uint64_t tick = 0;
        double stepTime = 0.0;          // the tick's sample position
        std::uint32_t globalStep = 0;   // the sixteenth of the tick, 0..15
        std::uint64_t bar = 0;
        std::uint64_t counter = 0;      // track steps since the start
        std::uint64_t iteration = 0;    // the track's loop count
        std::uint32_t loopLength = 16;
        const groove::Field* field = nullptr;
        const groove::State* state = nullptr;
        float energy = 0.0f;            // the energy scheduling chose for the track
        bool hitsOnly = false;
        bool audition = false;
        condition::Context context {};  // the step's condition context
    };

    void recomputeStep() noexcept;
    void setCurrentNote (const Pending& p) noexcept;
    void deliverLive (std::uint32_t frames, const std::vector<Track*>& tracks, NoteCallback& onNote) noexcept;
    void recordLiveNote (const Pending& p, const std::vector<Track*>& tracks) noexcept;
    // Orders the queue by (time, insertion order) without allocating.
    void sortPending() noexcept;
    CycleSound cycleSoundsFrom (const Track& track, const Step& played, std::uint64_t passes) const noexcept;
    bool energyGatePasses (const Track& track, std::uint32_t t, std::uint32_t step, const Step& played, float energyValue) const noexcept;
    void place (const Placement& at) noexcept;
    void push (const Pending& p) noexcept;

    std::vector<std::uint32_t> sortOrder;
    std::vector<double> sortKeys;
};

// Helpers shared by the sequencer's topic files.
namespace sequencing
{
// The metrical weight of a step index: 1 on the downbeat, 0.9 on step 8, 0.8 on
// steps 4 and 12, 0.5 on other even steps, 0.28 on odd steps.
float metricalWeight (std::uint32_t step) noexcept;
// The weight with the penalties of a step that already varies: a condition,
// strong micro timing or a ratchet; clamped to 0..1.
float variedWeight (const Step& step, std::uint32_t s) noexcept;
// The odd per-note salt of a tick and a hit or arpeggio note index.
std::uint32_t noteSalt (std::uint64_t tick, std::uint32_t index) noexcept;
} // namespace sequencing
} // namespace engine
