#pragma once

// One track of an engine shell: the machine instances that make its sound (its
// slots), the 328 wide parameters and everything that bends them (step locks,
// voice locks, movements, energy, colour and sound leans), the note, gate, tie
// and pitch state, the arpeggiator, and the track's pattern steps with the
// copies that may play instead of them.
//
// A Track is a large value object (several hundred kilobytes) built in place
// inside its shell; build it on the heap. It has no virtual operations and takes
// no locks; one thread at a time works on it. Everything the audio thread calls
// (triggers, gates, pushes, render) allocates nothing; setMachine and
// clearMachine make and free machine instances and belong off the audio thread.
//
// Topic files: Track.cpp (slots and queries), TrackParams.cpp (locks, leans and
// effective values), TrackMovement.cpp (movement evaluation), TrackNotes.cpp
// (triggering), TrackGates.cpp (gates and ties), TrackArp.cpp (arpeggiator and
// step measures), TrackRender.cpp (rendering and audio-rate modulation).

#include "engine/Callback.h"
#include "engine/Energy.h"
#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "engine/FastRate.h"
#include "engine/Movement.h"
#include "engine/Step.h"
#include "engine/TrigBoard.h"
#include "engine/dsp/FastLfo.h"
#include "engine/evolution/Pattern.h"
#include "engine/conduct/Director.h"
#include "engine/conduct/Engine.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

namespace engine
{
namespace prepared
{
class Store;
}
namespace midiout
{
class Sink;
}
namespace zuradovura
{
class Asset;
}
namespace sample
{
class SamplePool;
}
namespace gesture
{
struct TrackInput;
struct Snapshot;
}

constexpr unsigned kSlots = 8;        // machine instances a track holds at most
constexpr unsigned kNoteGates = 32;   // per-note gates of machines with gatesPerNote
constexpr unsigned kKeyReleases = 8;  // delayed key releases waiting at once
constexpr unsigned kArpHeld = 24;     // held notes of the live arpeggiator
constexpr unsigned kArpFigure = 128;  // notes of one step's arpeggio figure
constexpr unsigned kAudioRateBlock = 64; // sub-block of the audio-rate LFOs
constexpr unsigned kTrackScratch = 4096;

// Gate ids: 0 no gate, 1 the tie gate, 2 and up ordinary note gates.
constexpr unsigned kNoGate = 0;
constexpr unsigned kTieGate = 1;

using Locks = std::array<std::int16_t, kWideParams>; // -1 unlocked, else 0..127

// One per-voice lock of a trig: a parameter 0..127 (negative: none) and its value.
struct VoiceLock
{
    std::int8_t parameter = -1;
    std::uint8_t value = 0;
};
using VoiceLocks = std::array<VoiceLock, 8>;

namespace sound
{
// Span of each sound class's offset (tone, length, dirt, transient).
extern const float g_span[4];
} // namespace sound


namespace arp
{
// Note orders of the arpeggiator's pool.
enum Path : std::uint8_t
{
    up = 0,
    down = 1,
    upDown = 2,
    played = 3,
    random = 4
};

constexpr unsigned kPoolSize = 24;

struct Pool
{
    std::array<std::int16_t, kPoolSize> notes {};
    std::uint32_t count = 0;
};

// The pool of held notes (at most 24 taken) by octaves (1..4; 0 counts as 1) and path.
Pool poolFrom (const std::int16_t* held, std::uint32_t count, std::uint8_t octaves, std::uint8_t path, std::uint64_t seed) noexcept;

// One tick of the live arpeggiator.
struct Tick
{
    std::uint8_t plays = 0;
    std::int16_t note = 0;
    float velocity = 0.8f; // 0.05..1; 0.8 when the DNA is neutral
    float timing = 0.0f;   // offset in ticks, -0.45..0.45
    std::uint32_t position = 0; // pool position
};
} // namespace arp

class Track
{
public:
    // Makes a machine of a kind and flavour; null for a kind it does not know.
    using MachineMaker = std::unique_ptr<Machine> (*) (std::uint16_t kind, Flavour flavour);

    // Per-slot level and brightness that follow the note's velocity.
    struct SlotEnv
    {
        float rate = 44100.0f;
        float coef = 0.0f;
        float coefTarget = 0.0f;
        float coefSmooth = 0.0f;
        float gainSmooth = 0.0f;
        float powerSmooth = 0.0f;
        float gain = 1.0f;
        float gainTarget = 1.0f;
        float lowL = 0.0f;
        float lowR = 0.0f;
        float midPower = 0.0f;
        float slopePower = 0.0f;
        float lastMid = 0.0f;
        std::int32_t counter = 0;
    };

    // Per-slot resampling of a note played by speed.
    struct Varispeed
    {
        float ratio = 1.0f;
        double readPhase = 0.0;
        float historyL[4] {};
        float historyR[4] {};
        float bufferL[64] {};
        float bufferR[64] {};
        std::uint32_t readIndex = 64; // 64: the buffers are empty
        float aaState[4] {};
        float aaCoef = 1.0f;

        void begin (float newRatio) noexcept;
    };

    struct NoteGate
    {
        double remaining = -1.0; // samples; -1 free
        std::uint32_t id = kNoGate;
    };

    struct KeyRelease
    {
        double delay = -1.0; // samples; -1 free
        std::int16_t key = -1;
    };

    struct ArpSettings
    {
        std::uint8_t on = 0;
        std::uint8_t latch = 0;
        std::uint8_t rate = 3;     // 0 1/4, 1 1/8, 2 1/8T, 3 1/16, 4 1/16T, 5 1/32
        std::uint8_t octaves = 1;  // 1..4
        std::uint8_t path = 0;     // arp::Path
        std::int8_t stride = 1;    // 0 counts as 1
        float gate = 0.5f;         // fraction of a tick
        float accent = 0.3f;
        float feel = 0.0f;         // -1..1
        std::uint8_t rotate = 0;   // pool position of the first tick
    };

    struct NoteDefaults
    {
        std::uint8_t length = 6;
        std::uint8_t arp = 0;
        std::uint8_t velocity = 100;
        std::uint8_t micro = 0;
        std::uint8_t accent = 0;
        std::uint8_t slide = 0;
        std::uint8_t pitch = 0;
    };

    struct ArpDna
    {
        std::uint8_t velocity = 100;
        std::uint16_t cycleMask = 0xFFFF; // bit c: plays in cycle c mod 16 through the pool
        float accentAmount = 0.0f;
        float timing = 0.0f;
    };

    // One note of a step's arpeggio figure.
    struct ArpNote
    {
        double time = 0.0;   // steps from the step's start
        double length = 0.0; // steps
        std::int16_t note = 0;
        float velocity = 1.0f; // factor of the step's velocity
    };
    using ArpFigure = std::array<ArpNote, kArpFigure>;

    Track();
    ~Track();
    Track (const Track&) = delete;
    Track& operator= (const Track&) = delete;

    // --- machine slots (TrackSlots)

    // Puts a machine kind made by the factory into the track; false, with
    // nothing changed, when the factory does not know the kind.
    bool setMachine (std::uint16_t kind, Flavour flavour);
    // The same with another maker of machines (tests, tools).
    bool setMachineFrom (std::uint16_t kind, Flavour flavour, MachineMaker make);
    void clearMachine();
    void dropLeaving();
    void clearNoteGates() noexcept;
    void setSampleRate (float rate);

    void setMidiSink (midiout::Sink* sink);
    void setZuradovuraAsset (std::shared_ptr<const zuradovura::Asset> asset);
    void setSamplePool (std::shared_ptr<const sample::SamplePool> pool);
    void setSampleMode (unsigned mode, bool chopHits) noexcept;
    void setPitchBend (float bend) noexcept;
    void prepareAssets();
    void copyPlayContextFrom (const Track& other) noexcept;

    Machine* currentMachine() const noexcept { return slots[current < kSlots ? current : 0].get(); }
    const char* machineName() const noexcept;
    const ParamInfo* paramInfos() const noexcept;
    Knobs8 machineDefaults() const;
    bool randomiseWide (unsigned seed, Wide& wide) const;
    unsigned panelCount() const noexcept;
    unsigned stateParams() const noexcept;
    unsigned stateBase() const noexcept;
    const char* panelName (unsigned panel) const noexcept;
    unsigned panelParam (unsigned panel, unsigned knob) const noexcept;
    const ParamInfo* panelInfos (unsigned panel) const noexcept;
    const ParamInfo* paramInfo (unsigned p) const noexcept;
    const ParamInfo* paramInfoFor (unsigned p, const Wide& wide) const noexcept;
    Wide wideDefaults() const;

    bool ownsVoices() const noexcept;
    float machineSendAhead() const noexcept;
    bool continuous() const noexcept;
    bool oneInstance() const noexcept;
    float loopEnergy() const noexcept;
    bool governed() const noexcept;
    float takesFromTrack (unsigned track) const noexcept;
    void setExternalInput (const float* left, const float* right, unsigned frames) noexcept;
    void setCrossInput (const float* left, const float* right, unsigned frames) noexcept;
    void setArticulation (const Machine::Articulation& articulation) noexcept;

    // --- pattern

    pattern::Loop loop() const noexcept;
    // The step a track-step counter lands on.
    unsigned stepAt (std::uint64_t counter) const noexcept;
    // The step that is played in place of step s (morph, conductor, gesture
    // copies over the live step); a gesture inversion is written to gestureSteps.
    const Step& playedStep (unsigned s) noexcept;
    // The live step s: the evolution pattern's live step while the track
    // evolves, else the step as written.
    Step& liveStep (unsigned s) noexcept
    {
        return evolving != 0 ? evolution.live[s % kPatternSteps] : steps[s % kPatternSteps];
    }
    const Step& liveStep (unsigned s) const noexcept
    {
        return evolving != 0 ? evolution.live[s % kPatternSteps] : steps[s % kPatternSteps];
    }

    // --- parameters, locks and effective values (TrackParams)

    void setParam (unsigned index, std::uint8_t value) noexcept;
    void applyLocks (const Locks& newLocks) noexcept;
    void releaseLocks() noexcept;
    void setVoiceLocks (const VoiceLocks& entries) noexcept;
    std::uint8_t voiceLockKind() const noexcept;
    Wide effectiveWide (bool withLocks) const noexcept;
    Knobs8 effectiveParams() const noexcept;
    Wide movedWide() const noexcept;
    Wide weightedWide() const noexcept;
    Wide weightedWideWith (const Locks& extra) const noexcept;
    std::uint8_t animatedParam (unsigned index) const noexcept;
    std::uint8_t animatedFrom (unsigned index, std::uint8_t value) const noexcept;
    bool audioRateIndex (unsigned index) const noexcept;
    bool movementActive() const noexcept;
    WideSet movingParams() const noexcept;
    void pushParamsToSoundingMachines() noexcept;
    void setEnergy (float x) noexcept;
    void setColor (float x) noexcept;
    void setEnvScale (float x) noexcept;
    void setLfoScale (float x) noexcept;
    void setSoundOffsets (const std::array<float, 4>& offsets) noexcept;
    void setMuted (bool on) noexcept;
    void setSoloOut (bool on) noexcept;
    void setHeard (bool on) noexcept;
    void silenceChanged (bool wasSilent) noexcept;
    bool silent() const noexcept { return (muted != 0 || soloOut != 0) && heard == 0; }
    void release() noexcept;
    void kill() noexcept;

    // --- movement evaluation (TrackMovement)

    double movementPositionFor (const movement::Movement& m) const noexcept;
    float movementPhaseFor (const movement::Movement& m) const noexcept;
    float animateMoved (float value, const movement::Both& movements, const movement::Spec& s) const noexcept;
    float metaOffsetOf (const movement::Both& meta) const noexcept;
    float curveValueFor (const movement::Movement& m) const noexcept;

    // --- triggering and notes (TrackNotes)

    void triggerNote (std::int16_t note, float velocity, float newLockWeight, float gateScale, bool keepOthers) noexcept;
    void trigger (float velocity) noexcept;
    unsigned claimSlot (bool keepOthers) noexcept;
    void trigAudioLfos() noexcept;
    bool tuneMachine (unsigned slot, float extra) noexcept;
    void beginTone (unsigned slot, float velocity, bool legato) noexcept;
    void freeMachine (unsigned slot) noexcept;
    void hushSounding (float bars, float beatsPerBar) noexcept;
    void choke (float seconds) noexcept;
    bool hushing() const noexcept;
    void setTuneCents (float cents, bool immediate) noexcept;
    void pitchPoint (float semitones, double samples) noexcept;
    void advancePitch (std::uint32_t samples) noexcept;

    // --- gates and ties (TrackGates)

    void armGate (double samples) noexcept;
    void letGoOfKey (std::int16_t key) noexcept;
    void releaseNote (std::uint8_t note) noexcept;
    void releaseSounding (std::int16_t note) noexcept;
    bool sustains() const noexcept;
    void releaseNoteAfter (std::int16_t key, double samples) noexcept;
    void curveNoteOff (std::int16_t key) noexcept;
    void setCurveGate (double samples) noexcept;
    void rememberHeld (std::uint32_t step, std::uint64_t pass, std::int16_t note, const std::array<std::int8_t, 3>& chord, bool tie,
                       std::uint32_t slotMask) noexcept;
    bool holdsOver (std::uint32_t step, std::uint64_t pass, std::int16_t note, const std::array<std::int8_t, 3>& chord, bool tie,
                    double margin) const noexcept;
    bool holdingFrom (std::uint32_t step, std::uint64_t pass, double margin) const noexcept;
    bool continuesTie (std::int16_t note, const std::array<std::int8_t, 3>& chord, double margin) const noexcept;
    void holdTie() noexcept;
    void continueTie (bool tie, double samples, std::uint32_t step, std::uint64_t pass) noexcept;
    void holdOver (bool tie, double samples) noexcept;
    void endTie() noexcept;

    // --- arpeggiator and step measures (TrackArp)

    void arpNoteOn (std::int16_t note) noexcept;
    void arpNoteOff (std::int16_t note) noexcept;
    void arpClear() noexcept;
    std::uint32_t arpHeldNotes (std::int16_t* out, std::uint32_t max) const noexcept;
    arp::Pool arpPool() const noexcept;
    ArpSettings arpFor (const Step& step) const noexcept;
    std::uint32_t arpFigure (const Step& step, double length, std::int32_t octaveShift, ArpFigure& out) const noexcept;
    void runArp (double position, Callback<void (const arp::Tick&)> callback) noexcept;
    double lengthOf (const Step& step, std::uint64_t position) noexcept;
    std::uint32_t stepsToNextTrig (std::uint64_t position) noexcept;
    Step placedStep() const noexcept;
    void markTrigBoard (std::uint32_t offset) noexcept;

    // --- rendering and audio-rate modulation (TrackRender)

    void render (float* left, float* right, std::uint32_t n) noexcept;
    void renderSlots (float* left, float* right, std::uint32_t n) noexcept;
    void renderLeaving (float* left, float* right, std::uint32_t n) noexcept;
    void renderVaried (unsigned slot, float* left, float* right, std::uint32_t n) noexcept;
    bool audioRateKnob (unsigned row, unsigned slot) const noexcept;
    bool audioLfoOf (unsigned parameter, movement::Movement& out) const noexcept;
    void prepareAudioMods() noexcept;
    void advanceMetaSpeeds (double position) noexcept;

    // --- transport (the track's part of the shell's block)

    // Takes the block's transport, moves the meta speeds, tells the machines,
    // pushes moved parameters to held notes and sets up the audio-rate LFOs.
    void setTransport (double newPosition, double newTempo, double beatsPerBar, bool isPlaying) noexcept;
    // A leaving fade runs or some slot sounds.
    bool audible() const noexcept;

    // ======== members

    // Meta speeds and audio-rate modulation.
    double metaPhases[movement::kRows][movement::kSlots] {};
    double metaClock = 0.0;
    std::uint8_t metaPhasesLive = 0;
    float audioMetaDepth[kWideParams] {};
    midiout::Sink* midiSink = nullptr;
    fastlfo::Runner audioRunners[kWideParams] {};
    float audioRateBuffers[kWideParams][kAudioRateBlock] {};
    // The table machines get: a buffer pointer per wide parameter followed by
    // the set of parameters whose runner runs (the "seen" set).
    AudioModulation audioRateOut {};
    WideSet audioRateActive {};

    // Macros and leans.
    float energy = 0.0f;
    float stepEnergy = 0.0f;
    float lockWeight = 1.0f;
    Wide triggeredParams {};
    energy::Lean energyLeans[kWideParams] {};
    energy::Lean colorLeans[kWideParams] {};
    std::int8_t soundClasses[kWideParams] {};
    float color = 0.0f;
    float envScale = 0.0f;
    float lfoScale = 0.0f;
    std::array<float, 4> soundOffsets {};
    float stepSoundOffset = 0.0f;
    std::int32_t wanderSalt = 1;
    std::uint64_t wanderSeed = 0;
    float wanderAmount = 0.0f;
    energy::SequencerLean energySequencer {};
    std::array<std::int32_t, 4> flowKnobs { -1, -1, -1, -1 };

    Step morphSteps[kPatternSteps] {};
    std::uint8_t morphing = 0;
    std::shared_ptr<const zuradovura::Asset> zuradovuraAsset;
    std::shared_ptr<const sample::SamplePool> samplePool;

    // Arpeggiator.
    ArpSettings arpSettings {};
    NoteDefaults noteDefaults {};
    ArpDna arpDna[kArpHeld + 1] {};
    std::uint8_t density = 65;
    std::int16_t arpHeld[kArpHeld] {};
    std::uint32_t arpHeldCount = 0;
    std::uint32_t arpPressed = 0;
    std::int64_t arpLastTick = -1;
    double arpLastPosition = 0.0;

    prepared::Store* preparedStore = nullptr;
    std::uint32_t heldKeys = 0;
    // ---- Keys held through MIDI input on this track: at most 16, most recent last
    static constexpr unsigned kKeyList = 16;
    std::array<std::int16_t, kKeyList> keyList {};
    std::uint32_t keyCount = 0;
    movement::Store* movements = nullptr;
    std::uint32_t index = 0;
    double position = 0.0;
    double barBeats = 4.0;
    double blockStart = 0.0;
    std::uint8_t playing = 0;
    double trigPosition = 0.0;
    float gateEnd = -1.0f;
    std::int16_t trigNote = -1;
    TrigBoard* trigBoard = nullptr;
    std::uint8_t triggered = 0;

    // Machine slots.
    std::uint16_t machineKind = 0;
    Flavour flavour = 0;
    float sampleRate = 44100.0f;
    std::unique_ptr<Machine> slots[kSlots];
    std::unique_ptr<Machine> leaving[kSlots];
    std::uint32_t fadeLeft = 0;
    std::uint32_t fadeLength = 0;
    std::uint32_t slotCount = 2;
    std::uint32_t current = 0;
    std::uint8_t padPressed = 0;
    Wide params {};

    // Play settings.
    std::uint8_t base = 60;
    std::uint8_t pitch = 1;   // 1 "tuned", 0 "speed"
    std::uint8_t free = 0;    // percent
    std::uint32_t freeSeed = 0;
    std::uint8_t muted = 0;
    std::uint8_t soloOut = 0;
    std::uint8_t heard = 0;
    std::uint8_t skipNoteBoard = 0;
    float musicalMuteBars = 4.0f;
    std::uint32_t speed = 1;
    std::uint32_t length = 16;
    std::uint32_t start = 0;
    std::int8_t rotate = 0;
    std::int8_t shift = 0;
    std::uint8_t phase = 0;
    std::int8_t lengthOverride = 0;
    std::uint16_t gestureMask = 0;
    Step gestureSteps[kPatternSteps] {};
    std::uint16_t conductMask = 0;
    std::uint8_t conductBypass = 0;
    Step conductSteps[kPatternSteps] {};
    std::uint8_t fstart = 12;
    std::uint8_t flen = 4;
    std::uint8_t reverse = 0;
    std::uint8_t lastNote = 0;
    std::int8_t transpose = 0;
    double tempo = 120.0;
    std::uint8_t fadeOnChange = 0;

    // Notes, gates and ties.
    Varispeed varispeed[kSlots] {};
    SlotEnv slotEnv[kSlots] {};
    std::int16_t slotNotes[kSlots] { -1, -1, -1, -1, -1, -1, -1, -1 };
    double slotRelease[kSlots] { -1, -1, -1, -1, -1, -1, -1, -1 };
    NoteGate noteGates[kNoteGates] {};
    std::uint32_t gateCount = 0;
    std::uint32_t gateCounter = 0;
    std::int32_t lastGate = -1;
    KeyRelease keyReleases[kKeyReleases] {};
    std::int32_t keyReleaseCount = 0;
    std::uint32_t tieSlots = 0;
    double tieRemaining = -1.0;
    std::int32_t heldStep = -1;
    std::uint64_t heldPass = 0;
    std::int16_t heldNote = -1;
    std::array<std::int8_t, 3> heldChord {};
    std::uint8_t heldTie = 0;
    std::uint32_t heldSlots = 0;
    std::uint32_t heldGate = 0;
    float slotHushGain[kSlots] {};
    std::uint8_t slotHushing[kSlots] {};
    float hushStep = 0.0f;
    std::uint8_t hushIsChoke = 0;
    std::uint8_t slotChoked[kSlots] {};
    float centsTarget = 0.0f;
    float centsNow = 0.0f;
    float centsRate = 0.0f;
    float pitchTarget = 0.0f;
    float pitchNow = 0.0f;
    float pitchRate = 0.0f;
    float scratch[2][kTrackScratch] {};

    // Locks.
    Locks locks {};
    std::uint8_t locksActive = 0;
    Locks voiceLocks {};
    std::uint8_t voiceLocksActive = 0;
    Locks slotVoiceLocks[kSlots] {};
    std::uint32_t slotVoiceLockMask = 0;

    Step steps[kPatternSteps] {};

    // ---- Evolution: the evolving copy of the pattern, kept in step with edits.
    engine::evolution::Pattern evolution {};
    std::uint8_t evolving = 0;                  // play the evolution pattern's live steps
    Step evolutionMirror[kPatternSteps] {};     // `steps` as last written into the evolution pattern
    std::uint8_t evolutionSynced = 0;           // evolutionMirror has been filled
    // Writes every step that changed since the last sync into the evolution baseline.
    void syncEvolutionDna() noexcept;
    // Writes step s (0..15) into the evolution pattern so evolution keeps the edit.
    void writeThrough (unsigned s) noexcept;
    // Makes a diverged evolution the written pattern; answers whether it was.
    bool bakeEvolution() noexcept;

    // ---- Conducting and gesture passes (TrackConduct.cpp): once per pass of the
    // loop the gesture layers or the conductor rewrite steps into conductSteps.
    conductpattern::Engine conduct {};
    float conductDepth = 0.0f;       // -1..1; the sign is the direction
    float conductReach = 0.0f;       // added to a drive's amount unless the drive is absolute
    float conductLastDepth = 0.0f;   // signed depth of the last conduct pass
    std::int32_t conductChanges = 0; // steps whose hit the last pass changed
    std::uint16_t conductKinds = 0;  // bit k: a rewrite of kind k was live after the last move pass
    std::uint32_t conductSeed = 0;   // seed the engine was last reset with
    std::uint8_t conductHeld = 0;    // passes leave conductSteps as they are
    std::uint8_t gestureActive = 0;  // the last pass was a gesture pass
    float conductLeans[kPatternSteps] {};
    float motion = 0.0f;             // conduct mode's "motion" target, -1..1

    conductpattern::Role conductRole() const noexcept;
    void resetConduct() noexcept;
    conductpattern::Line conductLine() const noexcept;
    void conductPass (std::uint64_t pass, float energy, std::uint32_t seed, const conductpattern::Plan* plan,
                      std::uint32_t track, const conductpattern::Drive* drive) noexcept;
    // The conduct pass on an engine copy and its seed state; writes nothing into the track.
    const conductpattern::Output* conductPreviewPass (conductpattern::Engine& engine, std::uint32_t& seedState,
                                                      std::uint64_t pass, float energy, std::uint32_t seed,
                                                      const conductpattern::Plan& plan, std::uint32_t track,
                                                      const conductpattern::Drive* drive) const noexcept;
    void gestureInput (gesture::TrackInput& out) const noexcept;
    bool gesturePass (const gesture::Snapshot& snapshot, std::uint32_t track, std::uint64_t ticks) noexcept;
    void releaseGesture() noexcept;

private:
    void startTrigger (std::int16_t note) noexcept;
    void resetHeld() noexcept;
    void handOverSounding (bool includeMidiOut);
    void closeCurveGate() noexcept;
    unsigned knobCount() const noexcept; // panel parameters: panelCount() x 8
    unsigned lockableCount() const noexcept;
    Wide effectiveWith (bool withLocks, const Locks& lockSet, bool active) const noexcept;
    Wide weightedWith (const Locks& lockSet, bool active) const noexcept;
    void leanInto (Wide& values) const noexcept;
    bool movingAt (unsigned j) const noexcept;
    movement::Both knobMovements (unsigned j) const noexcept;
    double sinceTrigger (const movement::Movement& m) const noexcept;
    float releaseOfSource (const movement::Movement& m, double since) const noexcept;
    void applySilence (bool wasSilent) noexcept;
    void processSlot (unsigned slot, float* left, float* right, std::uint32_t n, bool renderMachine) noexcept;
    void renderSlotInto (unsigned slot, float* left, float* right, std::uint32_t n) noexcept;
    void toneStep (SlotEnv& env, float& l, float& r, std::int32_t k) noexcept;
    void resetTone (SlotEnv& env) noexcept;
    void runCountdowns (std::uint32_t n) noexcept;
};
} // namespace engine
