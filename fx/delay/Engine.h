#pragma once

// The delay stage's own stereo delay: two lines read with modulation and
// glides, a per-model character in the loop (tone, diffusion, drive, wear,
// bands, phaser notches, a hole, a pitch shifter), a stereo feedback matrix
// with a governor, damping and DC blocking, and an input drive and stereo
// matrix. It runs ECHO, BRIGADE, TAPE, SLITHER, PHASE, HOLLOW, ELASTIC,
// PITCH, SPACE and the flagship loop DELAY; the delay slot keeps three in its
// tail pool.
//
// The flagship loop runs here as a plain loop (its TIME, SIDE, SPACING,
// FEEDBK and STEREO); the stages of its pages are not in the loop yet.
//
// prepare allocates; nothing else does. One thread drives an engine; the
// slot calls setModel, setParameters and reset between process calls.

#include "fx/Allpass.h"
#include "fx/FractionalDelayLine.h"
#include "fx/delay/CrossfadingReader.h"
#include "fx/delay/Parameters.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv::fx::delay
{
// A one-pole follower: value = (value - target) coef + target, snapping
// within 1e-5 and storing values under 1e-20 as 0.
struct Follower
{
    float coef = 0.0f;
    float value = 0.0f;
    float target = 0.0f;

    float step() noexcept
    {
        value = (value - target) * coef + target;
        if (std::abs (value - target) < 1e-5f)
            value = target;
        if (value < 1e-20f && value > -1e-20f)
            value = 0.0f;
        return value;
    }
    void snap (float v) noexcept { value = target = v; }
};

// One-pole lowpass: state = x + coef (state - x), coef = exp(-2 pi f / rate).
struct OnePole
{
    float rate = 48000.0f;
    float coef = 0.0f;
    float state = 0.0f;

    // Corner limited to [10 Hz, 0.49 rate].
    void setCorner (float hz) noexcept;
    float lowpass (float x) noexcept
    {
        const float y = x + coef * (state - x);
        state = (y < 1e-20f && y > -1e-20f) ? 0.0f : y;
        return state;
    }
};

// Trapezoidal state-variable filter.
struct Svf
{
    float rate = 48000.0f;
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    // Cutoff limited to [5 Hz, 0.49 rate], damping k = 1/Q.
    void set (float hz, float damping) noexcept;
    void clear() noexcept { s1 = s2 = 0.0f; }
    // One sample; band and low out, high = x - k band - low.
    void tick (float x, float& band, float& low) noexcept
    {
        band = a1 * s1 + a2 * (x - s2);
        low = s2 + g * band;
        const float n1 = 2.0f * band - s1;
        const float n2 = 2.0f * low - s2;
        s1 = (n1 < 1e-20f && n1 > -1e-20f) ? 0.0f : n1;
        s2 = (n2 < 1e-20f && n2 > -1e-20f) ? 0.0f : n2;
    }
};

// Twice oversampling with two chains of three first-order all-pass sections
// each way (the near half-band coefficients).
struct HalfBand
{
    struct Section
    {
        float c = 0.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;
        float run (float x) noexcept
        {
            const float y = c * (x - y1) + x1;
            x1 = x;
            y1 = (y < 1e-20f && y > -1e-20f) ? 0.0f : y;
            return y1;
        }
    };
    std::array<Section, 3> upA {}, upB {}, downA {}, downB {};
    float lastB = 0.0f; // the down chain B output of the previous sample

    HalfBand() noexcept;
    void clear() noexcept;
    // x into the two sub-samples a (chain A) and b (chain B).
    void up (float x, float& a, float& b) noexcept
    {
        a = upA[2].run (upA[1].run (upA[0].run (x)));
        b = upB[2].run (upB[1].run (upB[0].run (x)));
    }
    // The two processed sub-samples back to one.
    float down (float a, float b) noexcept
    {
        const float outA = downA[2].run (downA[1].run (downA[0].run (a)));
        const float outB = downB[2].run (downB[1].run (downB[0].run (b)));
        const float y = 0.5f * (outA + lastB);
        lastB = outB;
        return y;
    }
};

class Engine
{
public:
    // The sample-and-hold with bit reduction of the flagship's GRIT stage.
    struct Crush
    {
        float held = 0.0f;
        float phase = 0.0f;
        float level = 0.0f;
    };

    struct Line
    {
        FractionalDelayLine line;
        CrossfadingReader reader;
        float dcCoef = 0.0f, dcIn = 0.0f, dcOut = 0.0f;
        float rate = 48000.0f;
        float dampCoef = 0.0f, dampState = 0.0f;
        double delay = 2.0;      // glided delay in samples
        double velocity = 0.0;   // the glide's running slope or spring velocity
        std::array<Svf, 3> svf {};
        OnePole toneLow, toneHigh;
        std::array<Allpass, 4> diffusers {};
        std::array<float, 12> phaseState {};
        float phaseLast = 0.0f;
        std::vector<float> smear;
        std::uint32_t smearIndex = 0;
        float smearPhase = 0.0f;
        float smearRatio = 1.0f;
        std::array<Crush, 2> crush {};
        float wearLevel = 0.0f, wearHiss = 0.0f;
        OnePole toneLow2, toneHigh2;
        HalfBand characterDrive; // the loop character's oversampled drive
        HalfBand inputDrive;     // the input drive
        float hissLow = 0.0f, hissHigh = 0.0f;
    };

    Engine();

    void prepare (double sampleRate, double maxSeconds);
    void reset() noexcept;
    // Parks the engine: ECHO with the default parameters, then reset.
    void restart() noexcept;
    void setModel (Model m) noexcept { model = m; }
    void setParameters (const Parameters& p) noexcept;

    // n frames; outputs overwritten. accepting is the input gate's target;
    // the send inputs (both or neither) enter the lines without the SEND level.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, bool accepting,
                  const float* sendL, const float* sendR) noexcept;

    void updateControl() noexcept;
    void advanceTime() noexcept;
    float inputCurve (float x) const noexcept;
    float echoCurve (float x) const noexcept;
    static float crushStep (Crush& crush, float x, float amount, float rate) noexcept;
    static void crushIdle (Crush& crush, float x) noexcept;
    void pushFresh() noexcept;
    float spaceRead (Line& line, double offset, double base) const noexcept;
    void loopCharacter (float& left, float& right) noexcept;
    float echoDirt (Line& line, float x) noexcept;
    float echoWear (float& level, float& hiss, float x) noexcept;
    float transpose (Line& line, float x, float ratio) noexcept;
    // BRIGADE's asymmetric chip clip of one value at a drive 0..1.
    static float brigadeCurve (float v, float drive) noexcept;

    // The ring length the lines' targets must stay under.
    double room() const noexcept;
    bool quiet() const noexcept { return silentCount >= tailSamples; }

    double sampleRate = 48000.0;
    float inputGate = 1.0f;
    float inputGateCoef = 0.0f;
    Model model = Model::ECHO;
    Parameters params {};
    std::array<Line, 2> lines {};
    Follower send, feedback;
    Follower stereoDirect, stereoCross, ping, toMid;
    int division = -1;
    int sideDivision = -2;
    std::array<double, 2> targetDelay { 2.0, 2.0 };
    std::uint32_t controlCount = 0;
    std::uint64_t sampleCount = 0;
    std::array<float, 4> modelKnob {};
    std::array<Follower, 4> modelKnobGlide {};

    // The right output's short spread delay.
    FractionalDelayLine spreadLine;
    Follower spreadGlide;
    float spreadTarget = 0.0f;

    float curveCeiling = 1.0f, curveHardness = 0.0f, grit = 0.0f, makeup = 1.0f;
    float echoCeiling = 1.0f, echoHardness = 0.0f; // what the per-sample echo curve uses
    std::uint32_t noiseSeed = 0x9e3779b9u;
    float loopGain = 1.0f;
    float phaseMix = 0.0f, phaseStages = 2.0f, phaseFeedback = 0.0f;
    float hollowNorm = 1.0f, slitherNorm = 1.0f, slitherDamping = 1.0f;
    float diffusion = 0.0f, drive = 0.0f;
    float wetPower = 0.0f, wetPowerCoef = 0.0f;
    float governorGain = 0.0f, governorFall = 0.0f, governorRise = 0.0f;
    float springStiffness = 0.0f, springDamping = 0.0f;
    float pitchUp = 1.0f, pitchDown = 1.0f, pitchGlide = 1.0f;
    double maxSeconds = 5.0;
    std::array<float, 24> phaseCoefs {};
    std::array<double, 3> lfoPhase { 0.11, 0.47, 0.83 };

    // SPACE.
    std::array<Follower, 3> heads {};
    float headSum = 1.0f;
    float noiseGain = 0.0f;
    Follower noiseGate;
    double humPhase = 0.0;
    std::array<double, 2> spacePhase { 0.0, 0.37 };
    float wander = 0.0f, wanderTarget = 0.0f;
    float hissPoleLow = 0.0f, hissPoleHigh = 0.0f;
    float spaceK = 1.0f;

    double slewCoef = 0.0;
    std::array<double, 5> modPhase { 0.0, 0.31, 0.0, 0.0, 0.0 };
    std::array<float, 56> knobView {};
    std::array<Follower, 56> knobGlide {};

    // The flagship loop's history of how much of the loop is fresh input.
    std::vector<std::uint8_t> history;
    std::size_t historyPosition = 0;
    bool historyFresh = true;
    float freshEnergy = 0.0f, totalEnergy = 0.0f;
    bool pitchActive = false;

    std::uint64_t silentCount = 48000;
    std::uint64_t tailSamples = 48000;

private:
    void controlClassic (float m4, float m5, float m6, float m7, float stereo) noexcept;
    void setToneCorners (float x, float lowEnd, float highEnd) noexcept;
    void modulation (double& left, double& right) noexcept;
    void glideLine (Line& line, double target, int divisionIndex, int kind) noexcept;
    int glideKind() const noexcept;
    std::uint32_t nextNoise() noexcept;
    bool running() const noexcept { return ! lines[0].line.buffer.empty(); }
};
} // namespace qv::fx::delay
