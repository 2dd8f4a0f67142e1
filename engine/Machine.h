#pragma once

// The abstract sound source that every synth, drum and sample voice implements
// and that a track plays. Almost every operation has a default, so a simple
// voice overrides only the six without one. The order of the virtual operations
// is fixed: editors, tests and tools refer to them by slot.
//
// Knob values are bytes 0..127. A compact machine has one panel of eight knobs
// (Knobs8); every machine also speaks the wide array of 328 bytes (41 panels of
// eight), where panel i's knob j is wide index panelParam (i, j).
//
// Real time: render, renderMono, the trigger, release and parameter operations
// run on the audio thread or a render worker and must not allocate, lock or wait.

#include "engine/Energy.h"
#include "engine/ParamInfo.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine
{
constexpr unsigned kWideParams = 328;    // bytes of the wide array
constexpr unsigned kMaxPanels = 41;      // panels of eight knobs in the wide array
constexpr unsigned kKnobsPerPanel = 8;
constexpr unsigned kScratchFrames = 4096; // frames of the default render's scratch

using Knobs8 = std::array<std::uint8_t, kKnobsPerPanel>;
using Wide = std::array<std::uint8_t, kWideParams>;
using WideSet = std::bitset<kWideParams>; // one bit per wide parameter

// What a machine's sound is, as the pattern tools and the transposition see it.
// Bass, Melodic, Drone and Effect (6..9) are pitched roles that follow the global
// transposition; Kick is taken as the kick layer.
enum class RoleHint : std::uint8_t
{
    Kick = 0,
    Snare = 1,
    Clap = 2,
    Hat = 3,        // hat or cymbal, also noise
    Percussion = 4, // modal, metal, rattling
    Membrane = 5,   // membrane or tom
    Bass = 6,
    Melodic = 7,
    Drone = 8,      // drone or texture
    Effect = 9
};

// The track's audio-rate modulation for one render call: per wide parameter a
// buffer of one value per frame (an offset in whole knob travels, 1 = 127 steps),
// valid only where its bit in `present` is set.
struct AudioModulation
{
    const float* buffers[kWideParams] = {};
    WideSet present;
};

// One named tunable constant of a machine; a caller may find it by name and
// write through `slot`. The range travels with the entry; nothing enforces it.
struct Coefficient
{
    const char* name = nullptr;
    float* slot = nullptr;
    float lo = 0.0f;
    float hi = 0.0f;
};

namespace tuned
{
struct Entry;
}

class Machine
{
public:
    // Per-note articulation, handed to setArticulation before a note.
    struct Articulation
    {
        float accent = 0.0f;         // 0..1
        float slide = 0.0f;          // how strongly the previous note slides into this one
        float amount = 0.0f;         // how strongly this note slides on into the next
        float stepSeconds = 0.125f;  // one step of the track in seconds
        float scale = 1.0f;          // steps to the note slid into
        std::uint8_t held = 0;       // the note brings no gate time of its own
        float lengthSteps = 1.0f;    // note length in steps
        std::uint8_t tie = 0;        // open-ended until the next trig
    };

    // What a machine's voices are doing, for the editor windows. The head is
    // common; the values and the later fields are each machine's own.
    struct VoiceView
    {
        std::uint32_t sounding = 0;      // sounding voices (0 or 1 for a single voice)
        std::uint8_t note = 0;
        float velocity = 0.0f;           // 0..1
        float age = 0.0f;                // seconds since the trigger
        float pitch = 0.0f;              // as a note number
        float level = 0.0f;              // amplitude envelope, 0..1
        std::uint8_t stage = 0;          // 0 silent, 1 and up the envelope's phases
        float envelope = 0.0f;           // a second envelope's level
        std::uint8_t envelopeStage = 0;
        std::array<float, 17> values {}; // machine values, meaning per machine
        float meterPeak = 0.0f;
        float meterRms = 0.0f;
        std::uint32_t overloads = 0;
        std::uint8_t filled = 0;
        std::int32_t subVoices = 0;      // sub-layer voices held
        std::uint8_t subNote = 0;
        std::array<std::uint8_t, 2> subEnvStage {};
        std::array<float, 2> subEnvLevel {};
        float subCutoff = 0.0f;
        float subPitch = 0.0f;
        const void* extra = nullptr;     // meaning per machine
    };

    // The value half of a generated lane's description (laneInfo).
    struct Lane
    {
        std::uint8_t steps = 0;
        std::uint8_t bipolar = 0;
    };

    Machine() = default;
    virtual ~Machine();

    // --- the six operations without a default
    virtual const char* name() const = 0;
    virtual const ParamInfo* paramInfos() const = 0; // eight descriptions
    virtual void setSampleRate (float sampleRate) = 0;
    virtual void trigger (const Knobs8& knobs, float velocity) = 0;
    virtual bool audible() const = 0;
    virtual void silence() = 0;

    // Adds the machine's sound into both buffers; the default renders mono
    // through renderMono in chunks of at most 4096 frames.
    virtual void render (float* left, float* right, unsigned frames);
    // Mono output into a buffer the caller cleared.
    virtual void renderMono (float* buffer, unsigned frames) {}
    virtual void setNote (std::uint8_t note) {}
    virtual bool pitched() const { return false; }
    virtual bool tunesItself() const { return pitched(); }
    virtual bool tunedByNote() const { return false; }
    virtual void setNoteOffset (float semitones);
    virtual bool takesFree() const { return false; }
    virtual void setFree (float amount, unsigned seed);
    virtual bool velocityShapesTone() const { return false; }
    virtual void release() {}
    virtual bool sustains() const { return false; }
    virtual bool releasesAtGate() const { return false; }
    virtual bool releasesTie() const { return releasesAtGate(); }
    virtual bool holdsOver (bool tied) const { return false; }
    virtual bool gatesPerNote() const { return false; }
    virtual void gateLast (unsigned gate) {}
    virtual void releaseGate (unsigned gate) { release(); }
    virtual void setParamsWhileSounding (const Knobs8& knobs) {}
    virtual void setTransport (double position, double tempo, double barLength, bool playing) {}
    virtual Knobs8 defaults() const;
    virtual unsigned panelCount() const { return 1; }
    virtual const char* panelName (unsigned panel) const { return ""; }
    virtual const ParamInfo* panelInfos (unsigned panel) const { return paramInfos(); }
    virtual const ParamInfo* panelInfosFor (unsigned panel, const Wide& wide) const { return panelInfos (panel); }
    virtual unsigned panelParam (unsigned panel, unsigned knob) const { return kKnobsPerPanel * panel + knob; }
    virtual Wide wideDefaults() const;
    virtual void triggerWide (const Wide& wide, float velocity);
    virtual void setWideParamsWhileSounding (const Wide& wide);
    virtual bool ownsVoices() const { return false; }
    virtual void releaseNote (std::uint8_t note) { release(); }
    virtual std::uint8_t voiceLocks() const;
    virtual std::uint8_t voiceLocksFor (const Wide& wide) const { return voiceLocks(); }
    virtual void holdNextVoice (const WideSet& kept) {}
    virtual void setHeldKeys (unsigned count) {}
    virtual void setPitchBend (float bend) {}
    virtual void setGateScale (float scale) {}
    virtual bool randomiseWide (unsigned seed, Wide& wide) const { return false; }
    virtual unsigned stateParams() const { return 0; }
    virtual unsigned stateBase() const { return panelCount() * kKnobsPerPanel; }
    virtual unsigned lockableStateParams() const { return 0; }
    virtual unsigned laneCount() const { return 0; }
    virtual std::pair<const char*, Lane> laneInfo (unsigned lane) const { return { "", Lane {} }; }
    virtual void generatedLanes (const Wide& wide, std::uint8_t* out) const {}
    // Factory presets of the machine's kind (none for most kinds). Machines whose
    // presets need more than the stored settings override factoryPreset and start
    // from this one.
    virtual unsigned factoryPresetCount() const;
    virtual const char* factoryPresetName (unsigned index) const;
    virtual Wide factoryPreset (unsigned index) const;
    virtual RoleHint roleHint() const { return RoleHint::Melodic; }
    // Looked up by knob name, with the per-machine exceptions.
    virtual energy::Lean energyLean (unsigned index) const;
    virtual bool leansFollowKnobs() const { return false; }
    virtual energy::Lean energyLeanFor (unsigned index, const Wide& wide) const { return energyLean (index); }
    virtual energy::SequencerLean energySequencer() const;
    virtual bool oneInstance() const { return false; }
    virtual float sendAhead() const { return 0.0f; }
    virtual void setArticulation (const Articulation& articulation) {}
    virtual bool audioRate (unsigned index) const { return false; }
    virtual std::array<std::int32_t, 4> flowKnobs() const { return { -1, -1, -1, -1 }; }
    virtual bool continuous() const { return false; }
    virtual bool asleep() const { return false; }
    virtual float takesFromTrack (unsigned track) const { return 0.0f; }
    virtual void setExternalInput (const float* left, const float* right, unsigned frames) {}
    virtual void setCrossInput (const float* left, const float* right, unsigned frames) {}
    virtual void musicalMute (bool mute, float amount) {}
    virtual void kill() { silence(); }
    virtual float loopEnergy() const { return 0.0f; }
    virtual bool governed() const { return false; }
    // Off the audio thread: build the tables or load the assets these values need.
    virtual void prepareAssets (const Wide& wide) {}
    virtual bool voiceView (VoiceView& view) const { return false; }
    virtual std::vector<Coefficient> coefficients() { return {}; }

    // --- not virtual
    energy::Lean colorLean (unsigned index) const;
    std::int8_t soundClass (unsigned index) const; // sound kind, -1 none

    // Writes the built-in tuned constants listed for this machine's name through
    // its coefficients(); tuned voices call it from their constructors.
    void applyTuning();
    void applyTuning (const std::vector<tuned::Entry>& rows);

    // --- state the defaults and the track use
    WideSet moving;                              // parameters that movements are moving now
    const AudioModulation* audioRateIn = nullptr; // set by the track for one render, else null
    std::uint16_t kind = 0;                      // machine id, written by the factory
    float noteOffset = 0.0f;                     // semitones
    float pitchRatio = 1.0f;                     // 2^(noteOffset / 12), exactly 1 at 0
    float freeAmount = 0.0f;                     // 0..1
    std::uint32_t freeSeed = 0;
    std::array<float, kScratchFrames> scratch {}; // mono buffer of the default render
};

namespace deep
{
// Base of the machines whose parameters are the whole wide array: it answers the
// eight-knob operations through the wide ones. A deriving machine stores every
// wide array it is triggered or updated with in `wide`.
class Source : public Machine
{
public:
    Source();

    const ParamInfo* paramInfos() const override { return panelInfos (0); }
    void trigger (const Knobs8& knobs, float velocity) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    bool pitched() const override { return true; }
    bool sustains() const override { return true; }
    void setParamsWhileSounding (const Knobs8& knobs) override;
    void setTransport (double position, double newTempo, double newBarLength, bool isPlaying) override;
    Knobs8 defaults() const override;
    void setHeldKeys (unsigned count) override { heldKeys = count; }
    void setGateScale (float scale) override;

    // A wide machine describes its own panels and defaults and plays the wide
    // array; the interface's defaults for these would lead back to the
    // eight-knob forms, which here lead to the wide ones.
    const ParamInfo* panelInfos (unsigned panel) const override = 0;
    Wide wideDefaults() const override = 0;
    void triggerWide (const Wide& wideValues, float velocity) override = 0;
    // Keeps the values; machines that change sounding voices override it.
    void setWideParamsWhileSounding (const Wide& wideValues) override { wide = wideValues; }

    std::uint8_t note = 60;
    std::uint32_t heldKeys = 0;
    float gateScale = 1.0f;     // 0.5..1.5
    double barPosition = 0.0;   // position in bars, kept while stopped
    double tempo = 120.0;       // at least 20
    double barLength = 4.0;     // quarter notes, at least 0.25
    bool playing = false;
    Wide wide;                  // the last wide values given, all 64 at first
};
} // namespace deep
} // namespace engine
