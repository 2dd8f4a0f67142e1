#pragma once

// The compressor of a track's finish stage: one stereo, per-sample compressor
// with eight models, an optional listening input (the key), a tempo-locked pump,
// a parallel mix, colour that grows with the gain reduction and an automatic
// make-up gain that learns the average reduction from the signal.

#include "fx/finish/Svf.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::fx::finish
{
enum class DynamicsModel : std::uint8_t
{
    GLUE = 0,
    PUNCH = 1,
    LEVEL = 2,
    GRAB = 3,
    THICK = 4,
    SNAP = 5,
    MB = 6,
    PUMP = 7,
};

// "GLUE" ... "PUMP"; "" for values above 7.
std::string_view nameOf (DynamicsModel model) noexcept;

// The models' knob laws, ms; an unknown model gives 10 ms and 200 ms.
float attackMs (DynamicsModel model, float knob) noexcept;
float releaseMs (DynamicsModel model, float knob) noexcept;
// Depth of a keyed duck: 0 at amount 0, else 3 to 24 dB.
float keyedDepthDb (float amount) noexcept;
// The pump's note length, in beats, and its name ("1/16" ... "1/1").
float pumpDivisionBeats (float knob) noexcept;
std::string_view pumpDivisionName (float knob) noexcept;

struct DynamicsControls
{
    float amount = 0.0f;
    float attack = 0.5f;
    float release = 0.5f;
    float character = 0.25f;
    float mix = 1.0f;
    float keyHighPassHz = 20.0f;
    bool keyHighPass = false;
    bool keyed = false;
    float secondsPerBeat = 0.5f;
};

// Members are public: the finish stage copies the make-up memory and the level
// state between instances when it changes model or swaps patterns.
class Dynamics
{
public:
    struct Band
    {
        float peak = 0.0f;
        float meanSquare = 0.0f;
        float reductionDb = 0.0f;
    };

    Dynamics() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void seed (float reductionDb) noexcept;
    void setModel (DynamicsModel newModel) noexcept;
    void setControls (const DynamicsControls& newControls) noexcept;
    void tick (float& left, float& right, float keyLeft, float keyRight) noexcept;

    // The automatic make-up.
    float estimateDb() const noexcept;
    float matchTargetDb() const noexcept;
    void walkMakeup() noexcept;
    void listenHistogram (float levelDb, float weight) noexcept;

    float staticReduction (float levelDb) const noexcept;
    float keyedTarget() noexcept;
    float pumpAttackSamples() const noexcept;
    float tickPump() noexcept;
    float reduceBroadband (float levelDb, float crestDb) noexcept;

    // The MB model.
    void tickOtt (float& left, float& right, float keyLeft, float keyRight) noexcept;
    float reduceBand (Band& band, float levelDb, float timeScale) noexcept;

    // Hand-over between instances: the receiver takes the giver's make-up
    // memory and measures its own curve against the giver's estimate at its
    // next setControls.
    void takeMakeupFrom (const Dynamics& giver) noexcept;
    // The level state; only meaningful between instances of the same model and
    // the same keyed setting (otherwise seed with the giver's meterReductionDb).
    void takeLevelStateFrom (const Dynamics& giver) noexcept;

    static constexpr std::uint32_t pumpPhaseLongAgo = 1073741824u;

    float sampleRate = 48000.0f;
    DynamicsModel model = DynamicsModel::GLUE;
    DynamicsControls controls;
    float thresholdDb = 0.0f;
    float slope = 0.0f;
    float kneeDb = 6.0f;
    float peakShare = 0.5f;
    float attackCoef = 0.1f, releaseCoef = 0.01f;
    float staticMakeupDb = 0.0f;
    float peakReleaseCoef = 0.01f;
    float meanSquareCoef = 0.01f;
    float evenColour = 0.0f, oddColour = 0.0f;
    float thickBendDb = 12.0f;
    bool feedback = false;
    std::uint32_t pumpHoldSamples = 0;
    float pumpBlend = 0.0f;
    float upwardAmount = 0.0f;
    float upwardThresholdDb = -40.0f;
    float glueSlowCoef = 0.001f;
    float memoryRiseCoef = 0.001f, memoryFallCoef = 0.001f;
    float colourMeanCoef = 0.001f;

    // Level state, from peak to bands.
    float peak = 0.0f, meanSquare = 0.0f;
    float reductionDb = 0.0f;
    float slowReductionDb = 0.0f;
    float programMemory = 0.0f;
    float pumpPeakDb = 0.0f, pumpSmoothDb = 0.0f;
    std::uint32_t pumpHoldLeft = 0;
    std::array<Band, 3> bands {};

    float keyFast = 0.0f, keySlow = 0.0f;
    float keyPeakMemory = 0.0f;
    float keyFastRiseCoef = 0.1f, keyFastFallCoef = 0.01f;
    float keySlowRiseCoef = 0.01f, keySlowFallCoef = 0.001f;
    float keyMemoryDecay = 0.99999f;
    std::uint32_t pumpPhase = pumpPhaseLongAgo;
    std::uint32_t keyListenSamples = 0;
    bool keyHeard = false;
    float pumpFromDb = 0.0f, pumpToDb = 0.0f, pumpOutDb = 0.0f;
    float keyedDepth = 0.0f;
    float keyedCapDb = 0.0f;
    float keyedMeanDb = 0.0f;
    float keyedMeanCoef = 0.0001f;
    bool wasKeyed = false;
    bool everKeyed = false;
    float lastReductionDb = 0.0f;
    float makeupDb = 0.0f;
    float makeupCoef = 0.01f;
    float slopeSmooth = 0.0f;
    float bandReductionDb = 0.0f;
    std::array<float, 3> bandPower {};
    float bandPowerCoef = 0.001f;
    float makeupFastCoef = 0.01f;
    float inPower = 0.0f, outPower = 0.0f;
    float learnCoef = 0.001f;
    float learnSamples = 0.0f;
    float learnSamplesMax = 24000.0f;
    std::array<double, 64> histogram {};
    double histogramScale = 1.0;
    double pendingBoost = 0.0;
    double pendingCut = 0.0;
    float correctionDb = 0.0f;
    float cutSmoothDb = 0.0f;
    float carriedEstimateDb = 0.0f;
    bool carriedEstimateValid = false;
    float lastAmount = -1.0f, lastCharacter = -1.0f;
    bool lastKeyed = false;
    float colourMeanSquare = 0.0f;
    std::array<Svf, 2> keyFilter {};
    float grabToneCoef = 0.1f, grabToneState = 0.0f;
    std::array<Svf, 24> crossover {};
    float meterReductionDb = 0.0f;
    float meterPeak = 0.0f;

private:
    // The static curve for a given slope (the feedback models use a steeper one).
    float curve (float levelDb, float curveSlope) const noexcept;
    // The listening envelopes of a keyed sample; true on a hit.
    bool listenKey (float keyPeak) noexcept;

    // The make-up's steps inside setControls and tick.
    bool makeupChangeCheck (const DynamicsControls& next, float& oldEstimateDb) const noexcept;
    void makeupFreshStart() noexcept;
    void makeupFoldCurveChange (float oldEstimateDb) noexcept;
    void makeupLearn (float inputPower, float levelDb) noexcept;
};
} // namespace qv::fx::finish
