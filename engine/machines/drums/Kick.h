#pragma once

// The "KICK" machine (kind 2801). One hit is described by the wide array and
// turned into a Kick::Hit; depending on the body model it is played by one of
// four renderers: the machine's own two alternating voices (PUNCH, MODAL, FM,
// ADDITV, HYBRID), the compact kick voices of kinds 2001, 16 and 64 held twice
// each in crossfading engine slots (CIRCUIT, VOD, PI), or the MONO kick engine.
// All share the hit's amplitude shape and are mixed through one DC blocker and a
// soft limit above 0.75.
//
// Panels: BODY (wide 0-7), ATTACK (8-15), DECAY and PITCH (shown through
// panelParam: LENGTH FALL TAIL RISE START, PITCH CURVE GLIDE TIME). Wide 16-18
// hold MONO state: the kick-library preset in use and two spec values.
//
// Real time: triggerWide, setWideParamsWhileSounding, render and silence run on
// the track's render thread and allocate nothing; setSampleRate sizes the
// buffers and may build the shared click table.

#include "engine/Machine.h"
#include "engine/dsp/Drive4x.h"
#include "engine/dsp/HalfBand.h"
#include "engine/machines/drums/KickDecay.h"
#include "engine/machines/drums/MonolithEngine.h"
#include "engine/machines/drums/MonolithSpec.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine
{
namespace kick
{
// Body models; the MODEL knob's nine steps reach 1-9 (0 exists only as a value).
enum BodyModel : unsigned
{
    bodyNone = 0,
    bodyPunch = 1,
    bodyModal = 2,
    bodyFm = 3,
    bodyAdditive = 4,
    bodyHybrid = 5,
    bodyVod = 6,
    bodyPi = 7,
    bodyCircuit = 8,
    bodyMono = 9
};

enum AttackModel : unsigned
{
    attackImpulse = 0,
    attackSnap = 1,
    attackFmKnock = 2,
    attackBeater = 3,
    attackCrack = 4,
    attackChirp = 5,
    attackRing = 6
};

// Choice step of the MODEL knob to body model and back.
unsigned bodyOfChoice (unsigned step) noexcept;
unsigned choiceOfBody (unsigned model) noexcept;
// Whether a body model reads a wide parameter (its face shows "-" where not).
bool bodyReads (unsigned model, unsigned index) noexcept;

// The DECAY and PITCH panel values.
float riseMsOf (std::uint8_t value) noexcept;       // 0 up to 64, else 3 .. 150 ms
float lateMsOf (std::uint8_t value) noexcept;       // whole ms below 64 (up to 40), else 0
float startDbOf (std::uint8_t value) noexcept;      // -12 at 64
float glideSemitonesOf (std::uint8_t value) noexcept; // 0 at 64
float glideMsOf (std::uint8_t value) noexcept;

struct Decay
{
    float fall = 0.1f;   // s
    float tail = 0.0f;   // dB
    bool noTail = false;
    float rise = 0.0f;   // s
    float late = 0.0f;   // s
    float start = -12.0f; // dB
};
Decay decayOf (const Wide& wide) noexcept;
kickdecay::Glide glideOf (const Wide& wide, float sampleRate) noexcept;

// The MONO adaptor: the KICK's knobs as a kick-engine spec, and back.
monolith::Params monoParamsOf (const Wide& wide) noexcept;
Wide monoWideOf (const monolith::Spec& spec, bool loud, unsigned presetNumber) noexcept;
Wide monoPreset (unsigned index) noexcept;

// Tables built once, on first use: the DECAY panel's records (wide 16-23), the
// PITCH panel's (wide 24-31), the 128 RISE texts, and per MODEL step the four
// panels' 32 records with the knobs that model does not read marked.
const ParamInfo* decayPanel();
const ParamInfo* pitchPanel();
const char* const* riseTexts();
const ParamInfo* faces (unsigned step); // 32 records of step min(step, 8)

class Kick : public deep::Source
{
public:
    static constexpr unsigned kChunk = 64;
    static constexpr unsigned kEngines = 3; // CIRCUIT, VOD, PI

    struct Hit
    {
        std::uint8_t bodyModel = 0;
        std::uint8_t attackModel = 1;
        float pitch = 50.0f;       // Hz
        float curve = 0.5f;
        float length = 0.4f;       // s
        float body = 0.6f;
        float color = 0.3f;
        float drive = 0.25f;
        float tone = 0.0f;         // -1..1
        float punch = 0.5f;
        float attackTone = 0.5f;
        float attackDecay = 0.018f; // s
        float knock = 0.35f;
        float bite = 0.35f;
        float cohere = 0.75f;
        float shape = 0.5f;
        float velocityGain = 1.0f;
        float freeAmount = 0.0f;
        std::uint32_t freeSeed = 0;
        float fall = 0.1f;         // s
        float tail = 0.0f;         // dB
        bool noTail = false;
        float rise = 0.0f;         // s
        float late = 0.0f;         // s
        float start = -12.0f;      // dB
        float glide = 0.0f;        // semitones
        float glideTime = 0.2f;    // s
        bool attackAlone = false;
    };

    // One state-variable filter (trapezoidal form) with its coefficients.
    struct Svf
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.4142135f;
        float band = 0.0f, low = 0.0f;
        float bp = 0.0f, lp = 0.0f; // the last outputs

        void set (float hz, float damping, float sampleRate) noexcept;
        float run (float x) noexcept; // answers the low-pass output
        void clear() noexcept { band = low = bp = lp = 0.0f; }
    };

    // One own voice: body, attack and knock through the body filter, the
    // saturation, the band split and the over-sampled drive.
    class Voice
    {
    public:
        Voice();

        void setSampleRate (float rate);
        void start (const Hit& hit);
        float next();
        void fade (float seconds);
        void live (float tone, float color, float drive);

        bool active = false;
        float sampleRate = 48000.0f;
        bool fading = false;
        float fadeRate = 0.0f;
        float fadeLevel = 1.0f;

    private:
        friend class Kick;

        void tick();
        float bodySample (float p, float ratio, float col);
        float attackSample();
        float attackFast();
        float knockSample (float p);
        float noise (std::uint32_t& state) const noexcept;
        void setupAttack();
        void setupDrive();
        float pull (float f) const noexcept;
        float pullRatio (float r) const noexcept;

        float inverse = 1.0f / 48000.0f;
        std::uint32_t counter = 0;
        Hit hit;

        // pitch
        float e1 = 1.0f, e2 = 1.0f, c1 = 0.0f, c2 = 0.0f;
        float depth1 = 0.0f, depth2 = 0.0f, curveK = 1.0f;
        float releaseStart = 0.0f, releaseLength = 1.0f;
        float glideOffset = 0.0f, glideLength = 1.0f;

        // body
        double mainPhase = 0.0;
        std::array<double, 6> phases {};
        std::array<float, 6> partialEnv {}, partialCoef {}, ratios {}, amps {}, follow {};
        float bodyLength = 64.0f; // E
        float hold = 1.0f, holdCoef = 1.0f;
        float weight = 0.5f;
        float front = 1.0f, frontCoef = 0.0f, frontRamp = 1.0f, boost = 0.0f;
        float clickEnv = 1.0f, clickCoef = 0.0f;
        float fundamentalGain = 0.0f, sineGain = 0.0f;
        float freeDetune = 1.0f;
        std::uint32_t fadeInLength = 0, fadeInCount = 0;
        float feedback = 0.0f; // PUNCH
        std::uint32_t burst = 4, halfBurst = 2; // MODAL
        std::array<Svf, 6> modes {};
        std::array<float, 6> modeDecay {};
        std::uint32_t bodyNoise = 210380801u;
        float noiseScale = 1.0f;

        // live controls
        float tone = 0.0f, toneTarget = 0.0f;
        float color = 0.0f, colorTarget = 0.0f;
        float drive = 0.0f, driveTarget = 0.0f;
        float controlCoef = 0.0f;

        // output chain
        Svf bodyFilter, attackFilter;
        float satGain = 1.0f, satNorm = 1.0f, wet = 0.3f;
        float lowDrive = 1.0f, lowNorm = 1.0f;
        float driveGain = 1.0f, makeup = 1.0f, bypassShare = 0.25f;
        float lowCoef = 0.0f, low = 0.0f, attackLow = 0.0f;
        std::array<float, 23> bypassLine {};
        unsigned bypassIndex = 0;
        deep::Drive4x drive4x, attackDrive4x;
        float dcCoef = 0.0f;
        float dcIn = 0.0f, dcOut = 0.0f, attackDcIn = 0.0f, attackDcOut = 0.0f;
        float outputGain = 0.0f;
        float level = 1.0f; // the attack's share of the output level

        std::vector<float> lateLine;
        std::uint32_t lateLength = 0, lateIndex = 0;

        kickdecay::Shape shape;
        bool attackPath = false;
        std::uint32_t attackPathEnd = 0;

        std::uint32_t fadeStart = 0, fadeEnd = 1;

        // attack
        float attackEnv = 0.0f, riseAcc = 0.0f, riseRate = 1.0f, attackDecayCoef = 0.0f;
        float fastEnv = 1.0f, fastCoef = 0.0f, fastQuarter = 0.0f;
        float attackTa = 0.001f;
        std::uint32_t attackLength = 0;
        float attackFadeStart = 0.0f, attackFadeLength = 1.0f;
        float attackHz = 1000.0f;
        float modelLevel = 1.0f, filterQ = 1.0f, ratioW = 2.0f, fmIndex = 0.0f, fmSweep = 0.0f, fmFeedback = 0.0f;
        float chirpDepth = 0.0f, subLevel = 0.0f, filterMix = 0.0f, ringRatio1 = 1.0f, ringRatio2 = 1.0f;
        std::uint32_t strike = 3;
        std::array<float, 5> attackFreq {}, attackAmp {}, attackPartialEnv {}, attackPartialCoef {};
        std::array<double, 5> attackPhase {};
        std::array<Svf, 5> attackFilters {};
        float attackLevel = 0.0f;
        float lp1 = 0.0f, lp2 = 0.0f, lpCoef = 1.0f, lpBase = 20000.0f;
        float hp = 0.0f, hpCoef = 0.0f;
        std::uint32_t attackNoise = 1260136449u;
        float noiseLow = 0.0f, noiseLowCoef = 0.0f;
        double fastCarrier = 0.0, fastSub = 0.0, fastMod1 = 0.0, fastMod2 = 0.0;
        deep::HalfBand fastDown1 { 15 }, fastDown2 { 31 };
        float duck = 0.0f;

        // knock
        float knockEnv = 1.0f, knockCoef = 0.0f, knockSweep = 0.6f, knockSweepCoef = 0.0f;
        float knockStart = 150.0f, knockTarget = 100.0f;
        double knockPhase = 0.0;
        float knockLevel = 0.0f;
    };

    struct Slot
    {
        std::unique_ptr<Machine> machine;
        bool active = false;
        float gain = 1.0f;
        std::array<float, kChunk> left {}, right {};
        kickdecay::Shape shape;
        std::array<float, 4> dc {}; // previous input and output, left then right
        unsigned position = kChunk; // kChunk: the buffer is used up
        std::uint32_t counter = 0;
        std::uint32_t fadeStart = 0;
        std::uint32_t length = 0;
        float fadeLevel = 1.0f;
        float fadeRate = 0.0f;
    };

    Kick();
    ~Kick() override;

    const char* name() const override;
    void setSampleRate (float newRate) override;
    bool audible() const override;
    void silence() override;
    void render (float* left, float* right, unsigned frames) override;
    void renderMono (float*, unsigned) override {}
    bool pitched() const override { return false; }
    bool tunedByNote() const override { return true; }
    bool takesFree() const override { return true; }
    bool velocityShapesTone() const override { return true; }
    void release() override {}
    bool sustains() const override { return false; }
    unsigned panelCount() const override { return 4; }
    const char* panelName (unsigned panel) const override;
    const ParamInfo* panelInfos (unsigned panel) const override;
    const ParamInfo* panelInfosFor (unsigned panel, const Wide& wideValues) const override;
    unsigned panelParam (unsigned panel, unsigned knob) const override;
    Wide wideDefaults() const override;
    void triggerWide (const Wide& wideValues, float velocity) override;
    void setWideParamsWhileSounding (const Wide& wideValues) override;
    bool randomiseWide (unsigned seed, Wide& out) const override;
    unsigned stateParams() const override { return 3; }
    unsigned stateBase() const override { return 16; }
    unsigned factoryPresetCount() const override;
    const char* factoryPresetName (unsigned index) const override;
    Wide factoryPreset (unsigned index) const override;
    RoleHint roleHint() const override { return RoleHint::Kick; }
    energy::Lean energyLean (unsigned index) const override;
    bool voiceView (VoiceView& view) const override;

    static Hit hitOf (const Wide& wideValues, float velocity) noexcept;
    static unsigned engineOf (unsigned model) noexcept; // 3: none
    // The eight knobs an engine slot's machine is triggered with.
    Knobs8 engineParams (unsigned engine, const Wide& wideValues) const;
    // The MONO params with the landing pitch moved by the note offset.
    monolith::Params monoTuned (const Wide& wideValues) const noexcept;

    // The DC blocker of the mix: channel 0 or 1 of the main state.
    float engineDc (unsigned channel, float x) noexcept;
    // The same blocker on a caller's state: previous input and output of
    // channel 0, then of channel 1.
    float blocked (std::array<float, 4>& state, unsigned channel, float x) const noexcept;

    // Read-only for callers; the popouts' offline attack renderer sets attackAlone.
    bool attackAlone = false;
    float rate = 48000.0f;
    Hit lastHit;
    std::uint64_t sinceTrigger = 0;
    float lastVelocity = 0.0f;
    float levelFollower = 0.0f;
    std::array<Voice, 2> voices;
    unsigned currentVoice = 0;
    std::array<std::array<Slot, 2>, kEngines> slots;
    std::array<unsigned, kEngines> currentSlot {};
    monolith::Engine mono;

private:
    void drain (Slot& slot);
    void fadeEngines (float seconds);
    void stopSlot (Slot& slot, unsigned frame);

    struct HandOver
    {
        unsigned frame = 0;
        std::array<float, 4> dc {};
    };

    float dcCoef = 0.0f;
    std::array<float, 4> mainDc {};
    std::array<float, kChunk> drainLeft {}, drainRight {};
    std::array<float, kChunk> mixLeft {}, mixRight {};
    std::array<float, kChunk> shapedLeft {}, shapedRight {};
    std::array<float, kChunk> monoLeft {}, monoRight {};
    std::array<HandOver, 2 * kEngines> handOvers {};
    unsigned handOverCount = 0;
};
} // namespace kick
} // namespace engine
