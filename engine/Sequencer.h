#pragma once

// The step sequencer of one engine shell: its clock, the per-track state the
// shell reads, and the queues of events waiting to be delivered. Each block the
// shell calls `process`, which hands the block's due events to the shell
// through two callbacks, in time order, with their offsets inside the block.
//
// The queue is delivery only: events reach it from the callers that place them
// (live notes, replays, tests); steps of the tracks' patterns are not scheduled
// here. Everything runs on the audio thread; the queues are reserved when the
// sample rate is set, so a block does not allocate.

#include "engine/Callback.h"
#include "engine/Machine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
class Track;

class Sequencer
{
public:
    static constexpr unsigned kTracks = 8;
    static constexpr unsigned kQueue = 4096;    // pending events reserved ahead
    static constexpr unsigned kHitsPerBlock = 64;
    static constexpr std::uint32_t kNoStep = 0xFFFFFFFFu;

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

    using Locks = std::array<std::int16_t, kWideParams>;
    // (track, velocity, offset, locks, step (the event's key), note offset, lock depth, gate scale)
    using NoteCallback = Callback<void (std::uint32_t, float, std::uint32_t, const Locks&, std::uint32_t, std::int8_t, float, float)>;
    // (track, offset)
    using ReleaseCallback = Callback<void (std::uint32_t, std::uint32_t)>;

    Sequencer();

    // Reserves the queues, stores the rate and recomputes the step length;
    // while playing the next tick keeps its time. Message thread.
    void setSampleRate (float rate);
    // Clamps to 20..300 BPM and recomputes the step length; while playing the
    // next tick keeps its time.
    void setTempo (float bpm) noexcept;

    // One block: the live entries first, then every queued event due before
    // the block's end, through the callbacks; then the clock moves on.
    void process (std::uint32_t frames, const std::vector<Track*>& tracks, NoteCallback onNote, ReleaseCallback onRelease) noexcept;

    // --- clock
    float sampleRate = 44100.0f;
    float tempo = 120.0f;
    double samplesPerStep = 5512.5; // one sixteenth
    double now = 0.0;               // the current block's start
    double origin = 0.0;            // position of tick 0
    double nextTickTime = 0.0;
    double lastBarTime = -1.0;
    std::uint32_t currentStep = 0;
    std::uint64_t nextTick = 0;     // 6 ticks per step, 96 per bar
    std::uint8_t playing = 0;
    std::uint8_t launchWaiting = 0;
    std::uint64_t patternId = 0;

    // --- per track
    std::array<OpenNote, kTracks> open {};
    std::array<double, kTracks> lastTrigTime { -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300 };
    std::array<double, kTracks> lastKeyedTrigTime { -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300, -1e300 };
    std::array<double, kTracks> lookAhead {};
    std::array<double, kTracks> sendAhead {};
    std::array<std::array<std::uint32_t, kHitsPerBlock>, kTracks> hitOffsets {};
    std::array<std::uint32_t, kTracks> hitCount {};
    std::array<NextPending, kTracks> nextPending {};
    std::array<std::array<std::int8_t, 8>, kTracks> xposeBars {};
    std::array<std::uint8_t, kTracks> xposeMode { jump, jump, jump, jump, jump, jump, jump, jump };
    std::array<std::uint8_t, kTracks> xposeGlide { 1, 1, 1, 1, 1, 1, 1, 1 };
    // Per track the tracks (bit k) that its trigs choke.
    std::array<std::uint8_t, kTracks> chokeMask {};

    // --- queues
    std::vector<Pending> pending;
    std::vector<Pending> live;
    Current current {};

private:
    void recomputeStep() noexcept;
    void setCurrentNote (const Pending& p) noexcept;
};
} // namespace engine
