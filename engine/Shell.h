#pragma once

// The real-time engine of one pattern slot: eight tracks, their sequencer, the
// prepared keys, the movements and the trig board. Each block the sequencer
// hands over the block's trigs and releases as per-track events; the shell
// collects the chokes, hits and layer hits that go with them and renders the
// eight tracks (on a render pool), applying every event at its own sample
// between spans of the track's render.
//
// A second shell may mirror this one: it holds the tracks' layer machines and
// replays each track's events, resolved by this shell, right after the track
// was rendered (ShellMirror.cpp). Tracks whose machine plays continuously take
// audio from the others (ShellCross.cpp). How one event is applied to its
// track is in ShellTrig.cpp.
//
// A Shell is very large (eight tracks); it lives on the heap inside its graph
// and is never copied. It takes no locks. The block path (processTracks,
// renderCollected, processScripted, processContinuation and the playing calls)
// runs on the audio thread and allocates nothing once the reserved capacities
// hold; setSampleRate, prepareMirrorOutput and setRenderThreads belong off it.
//
// Topic files: Shell.cpp (construction, transport, blocks, collection,
// rendering), ShellTrig.cpp (trig and release events), ShellCross.cpp (taker
// inputs and the cross history), ShellMirror.cpp (mirror, scripted and
// continuation blocks), ShellPitch.cpp (pitch points and the pitch plan),
// ShellPlay.cpp (live trigs and notes, releases and hushes).

#include "engine/Machine.h"
#include "engine/Movement.h"
#include "engine/Prepared.h"
#include "engine/RenderPool.h"
#include "engine/Sequencer.h"
#include "engine/Track.h"
#include "engine/TrigBoard.h"
#include "engine/evolution/Driver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine
{
namespace gesture
{
struct Input;
struct Key;
}

// The evolution driver's members (job, settings, counters) are the shell's own.
class Shell : public evolution::Driver
{
public:
    static constexpr unsigned kTracks = 8;
    static constexpr unsigned kEventsReserved = 32;
    static constexpr unsigned kPitchPoints = 4;
    static constexpr unsigned kChokes = 32;
    static constexpr unsigned kCrossHistory = 16384;
    static constexpr unsigned kCrossDelay = 2048;
    static constexpr std::uint32_t kNoStep = 0xFFFFFFFFu;

    using TrigBoard = engine::TrigBoard;

    // One event of one track in the current block. Recorded performances store
    // it raw, so its layout is fixed (checked below); every byte, padding
    // included, starts at zero so recordings never carry stray memory.
    struct TrackEvent
    {
        std::uint32_t offset;         // sample offset in the block
        float velocity;               // 0..1; 0 in releases
        Locks locks;                  // -1 unlocked
        std::uint8_t kind;            // 0 trig, 1 release
        std::uint8_t pad0[3];
        std::uint32_t step;           // 0..15, kNoStep when not from a step
        std::int8_t noteOffset;       // semitones added to the track's base
        std::uint8_t pad1[3];
        float lockDepth;              // how far the locks apply
        float gateScale;
        std::uint8_t hasArticulation;
        std::uint8_t pad2[3];
        Machine::Articulation articulation;
        std::uint8_t timed;           // brings its own gate time
        std::uint8_t pad3[3];
        float length;                 // note length in steps
        std::uint8_t keyUp;           // the key went up before the trig was rendered
        std::uint8_t resolved;        // the fields below are final
        std::int16_t note;
        float lean;                   // -1..1
        std::array<std::int8_t, 3> chord;
        std::uint8_t pad4[5];
        double gateSamples;
        std::uint8_t held;            // a live trig that sounds while its key is down
        std::uint8_t legato;
        std::uint8_t tie;
        std::uint8_t endTie;          // (releases) end the track's tie
        std::uint8_t secondary;       // from a muted but heard track
        std::uint8_t mode;            // 0 normal, 1 the early copy, 2 the original after its early copy
        std::uint8_t cyclePass;       // 1..8, 0 none
        std::uint8_t pad5;
        float layerLean;
        VoiceLocks voiceLocks;
        float wander;
        std::uint32_t seed;           // odd once drawn, 0 not drawn yet
        std::uint8_t pad6[4];

        // A trig at offset 0 with the defaults: unlocked, no step, full lock
        // depth and gate, the default articulation, one step long.
        TrackEvent() noexcept;

        // Copies the articulation field by field, so its padding stays zero.
        void setArticulation (const Machine::Articulation& a) noexcept;
    };

    struct PitchPoint
    {
        std::uint32_t offset = 0;
        float semitones = 0.0f;
        double glide = 0.0; // samples
    };

    // How trigs of earlier tracks lean the velocity of later ones, filled whole
    // by the processor before every block.
    struct LayerHits
    {
        std::uint8_t on = 0;
        std::uint8_t chain = 1;
        std::array<std::uint8_t, kTracks> from {};
        std::array<std::uint8_t, kTracks> to {};
        std::array<float, kTracks> amount {};
        std::uint64_t clockBase = 0;   // the processor's sample clock at the block start
        std::uint32_t unit = 8192;     // samples
        std::uint64_t prevUnit = ~0ull;
        std::uint64_t startUnit = ~0ull;
        // [set][earlier track][track]: set 0 the unit before the start unit, set 1 the start unit.
        float weights[2][kTracks][kTracks] {};
    };

    // A render-pool run over the tracks.
    struct RenderJob
    {
        Shell* shell = nullptr;
        float* const* left = nullptr;
        float* const* right = nullptr;
        unsigned n = 0;
        const bool* skip = nullptr; // per track, or null
    };

    // Hooks towards the processor; each gets its user pointer first and runs on
    // the thread that renders the track.
    using TrigHook = void (*) (void* user, unsigned track, unsigned offset, std::uint8_t note, float velocity,
                               const Knobs8& values, unsigned step, float lockDepth);
    using BeforeTrigHook = void (*) (void* user, unsigned track, unsigned step);
    using ReleaseHook = void (*) (void* user, unsigned track);
    using PlayedHook = void (*) (void* user, const Shell& shell, unsigned n);
    using ReleasedHook = void (*) (void* user, unsigned track, short note);

    Shell();
    ~Shell();
    Shell (const Shell&) = delete;
    Shell& operator= (const Shell&) = delete;

    // Message thread, before playback.
    void setSampleRate (float rate);
    void setRenderThreads (unsigned n);
    // Sizes the mirror's per-track layer output to exactly n zeros.
    void prepareMirrorOutput (unsigned n);

    // Position and bar length in quarter notes, tempo in BPM.
    void setTransport (double position, double tempo, double barLength, bool playing) noexcept;
    // ---- Evolution (ShellEvolution.cpp): the driver over this shell's tracks.
    // The processor calls the queries and commands under its graph lock.
    void updateEvolution (std::uint64_t bar, float tempo, bool rolling) noexcept;
    float evolutionDistance() const noexcept;
    bool evolvedAway() const noexcept;
    int evolutionBaseline() noexcept;
    void evolutionHome() noexcept;

    // ---- Gesture input (ShellGesture.cpp), off the audio thread; reads the
    // tracks, so the caller holds the lock that guards them.
    std::unique_ptr<gesture::Input> gestureInput() const;
    void fillGestureInput (gesture::Input& out) const noexcept;
    // Rebuilds and publishes the gesture plan when its input changed; answers
    // whether a gesture layer is engaged.
    bool serviceGesture (const gesture::Key* key);
    // The service's second half, on an input gathered before: takes the key
    // (or estimates one), hashes input and layers, and publishes a new plan
    // only when the hash changed. Reads no track, so it needs no lock.
    void serviceGestureInput (gesture::Input& input, const gesture::Key* key);

    // Renders all tracks and sums them into left and right (unit gain).
    void process (float* left, float* right, unsigned n);
    // One block with the sequencer into 8 + 8 buffers of at least n samples.
    void processTracks (float* const* left, float* const* right, unsigned n) noexcept;
    // Collects and renders the events already in `events`.
    void renderCollected (float* const* left, float* const* right, unsigned n) noexcept;
    // A block whose events the caller placed into `events` (replays, device renders).
    void processScripted (float* const* left, float* const* right, unsigned n) noexcept;
    // A block without the sequencer: sounding notes ring on.
    void processContinuation (float* const* left, float* const* right, unsigned n) noexcept;

    static void renderTrackTask (void* job, std::uint32_t track) noexcept;
    void renderTrack (unsigned track, float* left, float* right, unsigned n) noexcept;
    void renderTrackOwn (unsigned track, float* left, float* right, unsigned n) noexcept;
    bool anyAudible() const noexcept;

    // Cross-track audio.
    void feedTakers (float* const* left, float* const* right, unsigned n) noexcept;
    void keepForCross (float* const* left, float* const* right, unsigned n) noexcept;

    // The mirror's side.
    void mirrorBegin (const Shell& source, unsigned track, unsigned n) noexcept;
    void mirrorPlay (const Shell& source, unsigned track, unsigned n) noexcept;
    void mirrorTransport (double position, double tempo, double barLength, bool playing) noexcept;
    void mirrorReleaseNote (unsigned track, short note) noexcept;
    void mirrorReleaseTrack (unsigned track) noexcept;

    // Pitch: a point for the current block (replays) and the per-block plan.
    void pitchPoint (unsigned track, unsigned offset, float semitones, double glideSamples) noexcept;
    void planPitch (unsigned n) noexcept;

    // ---- playing (ShellPlay.cpp): live trigs and notes are queued for the
    // next block; releases and hushes act at once. Audio thread, between blocks.
    void trig (unsigned track, float velocity, unsigned offset) noexcept;
    void trigTimed (unsigned track, float velocity, double lengthSteps, unsigned offset) noexcept;
    void trigNote (unsigned track, unsigned char key, float velocity, unsigned offset) noexcept;
    void playNote (unsigned track, short note, float velocity, unsigned offset) noexcept;
    void playArpNote (unsigned track, short note, float velocity, double lengthSteps, unsigned offset) noexcept;
    void releaseNote (unsigned track, short note) noexcept;
    void releaseTrack (unsigned track) noexcept;
    void hushAll (float fade) noexcept;
    void killAll() noexcept;
    void setMusicalMuteBars (float bars) noexcept;
    Sequencer::AuditionResult auditionStep (unsigned track, unsigned step, unsigned pass, unsigned long long tick) noexcept;

    // The seed of a trig on a track from its term r (a counter, a position or a
    // sequencer salt), the shell's seed and the pattern id: always odd.
    std::uint32_t trigSeed (unsigned track, std::uint32_t r) const noexcept;

    // ======== members, in order

    Shell* mirror = nullptr;
    std::array<std::vector<float>, kTracks> mirrorOutL, mirrorOutR;
    std::array<std::vector<float>, kTracks> takerInL, takerInR, crossInL, crossInR;
    std::array<std::vector<float>, kTracks> crossHistL, crossHistR;
    std::uint64_t crossWrite = 0;
    float takeGain[kTracks][kTracks] {};
    float smoothing = 0.004f;
    std::array<std::vector<TrackEvent>, kTracks> events;
    std::int8_t keyShift[kTracks][128] {};
    PitchPoint pitchPoints[kTracks][kPitchPoints] {};
    std::array<std::uint32_t, kTracks> pitchPointCount {};
    std::array<std::int64_t, kTracks> plannedBar { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::uint32_t chokeAt[kTracks][kChokes] {};
    std::array<std::uint32_t, kTracks> chokeCount {};
    LayerHits layerHits {};
    RenderPool pool;
    RenderPool* sharedPool = nullptr;
    std::array<std::int64_t, kTracks> renderNanos {};
    float sampleRate = 44100.0f;

    prepared::Store prepared;
    // Written by the processor before each span: each track's MIDI-out latency
    // in samples (its sequenced notes and locks leave that much early) and
    // whether a pattern launch is queued.
    std::array<double, kTracks> midiLatency {};
    std::uint8_t launchQueued = 0;
    movement::Store movements;
    std::array<Track, kTracks> tracks;
    TrigBoard trigBoard {};

    TrigHook onTrig = nullptr;
    BeforeTrigHook beforeTrig = nullptr;
    ReleaseHook onRelease = nullptr;
    void* hookUser = nullptr;
    PlayedHook onPlayed = nullptr;
    ReleasedHook onReleased = nullptr;
    void* playedUser = nullptr;

    std::array<float, kTracks> lastLean {};
    std::array<std::uint8_t, kTracks> lastSecondary {};
    std::array<std::uint8_t, kTracks> lastHeld {};
    std::array<std::uint8_t, kTracks> lastCyclePass {};
    std::array<float, kTracks> lastLength {};
    std::uint32_t seed = 0;
    std::array<std::uint32_t, kTracks> trigCount {};
    Sequencer sequencer;
    std::vector<Track*> trackList;
    std::vector<float> mixBuffer;

private:
    RenderPool& renderPool() noexcept { return sharedPool != nullptr ? *sharedPool : pool; }
    void collectTrigs (unsigned n) noexcept;
    void collectChokes (unsigned n) noexcept;
    void collectLayerHits (unsigned n) noexcept;
    void applyTrig (unsigned track, TrackEvent& event, unsigned n) noexcept;
    void applyRelease (unsigned track, const TrackEvent& event) noexcept;
    void appendTrig (std::uint32_t track, float velocity, std::uint32_t offset, const Locks& locks, std::uint32_t step,
                     std::int8_t noteOffset, float lockDepth, float gateScale) noexcept;
    void appendRelease (std::uint32_t track, std::uint32_t offset) noexcept;
    // mirrorBegin without the shell-wide part, for the render jobs of one track each.
    void beginMirrorTrack (const Shell& source, unsigned track, unsigned n) noexcept;
    // Samples of one step of the track at the sequencer's tempo.
    double trackStepSamples (const Track& track) const noexcept;
};

static_assert (sizeof (Shell::TrackEvent) == 792);
static_assert (alignof (Shell::TrackEvent) == 8);
} // namespace engine
