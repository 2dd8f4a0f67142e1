#pragma once

// The FINISH stage, the last stage of every track chain: every sample a track
// plays passes it on its way to the mix. Ten sections in a fixed order on a
// stereo signal, one sample at a time: HPF, GAIN, TRANS, COMP (or the spectral
// SPACE ducker), DRIVE, EQ, WIDTH, LIMIT, OUT, DUCK. It reads one Parameters
// record that its owner replaces every block and turns it into module controls
// once per 8 samples of its life; it meters itself at eleven points, skips its
// work after half a second of silence, lets its compressor listen to another
// track (the key) with a hand-over that never jumps in level, and hands its
// level memory to a successor at a pattern swap.
//
// Real time: prepare and makeSpace allocate (and prepare measures the colours
// once per sample rate, under a lock); process, listen, updateControl, reset
// and carryLevelFrom never allocate, lock or throw. One stage belongs to one
// thread at a time; the meter levels are atomics that other threads may read.

#include "fx/finish/BandTools.h"
#include "fx/finish/Color.h"
#include "fx/finish/Duck.h"
#include "fx/finish/Dynamics.h"
#include "fx/finish/Eq.h"
#include "fx/finish/GainSection.h"
#include "fx/finish/Limiter.h"
#include "fx/finish/Parameters.h"
#include "fx/finish/SecondBand.h"
#include "fx/finish/SteepPass.h"
#include "fx/finish/SustainShaper.h"
#include "fx/interaction/View.h"
#include "fx/width/Engine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace qv::fx::live
{
class Space;
}

namespace qv::fx::finish
{
// Where the colour calibration table goes when FINISH_CALIBRATION is set: one
// call per line, without the newline. The default writes to standard output.
using CalibrationSink = void (*) (const char* line);
void setCalibrationSink (CalibrationSink sink) noexcept;

class FinishStage
{
public:
    static constexpr unsigned kMeterPoints = 11;
    static constexpr unsigned kControlBlock = 8;

    // Two instances of a module and a crossfade between them: a model change is
    // made on the idle instance, which then fades in.
    template <class Module, class Model>
    struct Pair
    {
        std::array<Module, 2> units {};
        std::uint32_t active = 0;
        float fade = 1.0f;
        bool fading = false;

        Module& now() noexcept { return units[active]; }
        const Module& now() const noexcept { return units[active]; }
        Module& other() noexcept { return units[active ^ 1u]; }
        const Module& other() const noexcept { return units[active ^ 1u]; }
        // Asks for a model: the idle instance takes it, starts clean and fades in.
        void want (Model model) noexcept
        {
            if (fading || now().model == model)
                return;
            active ^= 1u;
            now().reset();
            now().setModel (model);
            fade = 0.0f;
            fading = true;
        }
    };

    struct Smoother
    {
        float coef = 0.0f;
        float value = 0.0f;
        float target = 0.0f;
    };

    FinishStage() noexcept;
    ~FinishStage();
    FinishStage (const FinishStage&) = delete;
    FinishStage& operator= (const FinishStage&) = delete;

    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (const Parameters& given) noexcept;
    // One block; in place allowed.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) noexcept;
    // A block without audio (the chain is idle): the duck clock, the silence
    // count and the key listening go on.
    void listen (std::uint32_t n) noexcept;
    // The static EQ curve for drawing: channel 1 the side, any other the mid.
    float equaliserDb (float hz, int channel) const noexcept;
    // A SPACE engine prepared at the rate; allocates, never on the audio thread.
    static std::unique_ptr<live::Space> makeSpace (double sampleRate);
    // Takes over the level memory of a stage this one replaces.
    void carryLevelFrom (const FinishStage& other) noexcept;
    void publishLevels (const std::array<float, kMeterPoints>& powerSums, const std::array<float, kMeterPoints>& peaks,
                        std::uint32_t n) noexcept;

    // The control side.
    void updateControl() noexcept;
    void calibrateColours();
    float colourGainDb (ColorModel model, float drive) const noexcept;
    void startKeyHandover (DynamicsModel model, float attackKnob) noexcept;
    // A key track 1..8 that the view provides both outputs of.
    bool available (std::uint32_t track) const noexcept;

    float sampleRate = 48000.0f;
    Parameters parameters {};
    std::array<Smoother, kKnobs> smoothers {};
    bool running = false;
    Pair<Dynamics, DynamicsModel> compressors {};
    Pair<Color, ColorModel> colours {};
    Pair<Eq, EqModel> equalisers {};
    Limiter limiter {};
    width::Engine widthEngine {};
    SecondBand secondEq {}, thirdEq {};
    std::array<BandTools, 3> tools {};
    Duck ducker {};
    GainSection gainSection {};
    float compLevel = 1.0f, compLevelStep = 0.001f;
    double blockStartBeats = 0.0;
    std::uint32_t sampleInBlock = 0;
    std::array<SteepPass, 2> steep {};
    std::uint32_t slope = 0, previousSlope = 0;
    float slopeFade = 1.0f, slopeFadeStep = 0.0f;
    float steepLevel = 0.0f, steepLevelStep = 0.0f;
    float pairFadeStep = 0.0f;
    interaction::View view {};
    std::uint32_t keyPosition = 0;
    std::uint32_t keySource = 0, wantedKeySource = 0, previousKeySource = 0;
    float keyFade = 1.0f, keyFadeStep = 0.0f;
    bool handingOver = false, keyed = false, wasKeyed = false;
    std::uint32_t handoverDelay = 0, handoverWait = 0;
    Dynamics selfListener {};
    DynamicsControls selfListenerControls {}, keyListenerControls {};
    Dynamics keyListener {};
    std::uint32_t listenSource = 0;
    float driveLevel = 0.0f, lowCutLevel = 0.0f, gateStep = 0.0f;
    Svf highPassL {}, highPassR {}; // the stage's own two-pole high-pass sections
    std::array<float, 2> tiltState {};
    float tiltCoef = 0.0f;
    float tiltLow = 1.0f, tiltLowTarget = 1.0f, tiltHigh = 1.0f, tiltHighTarget = 1.0f, outGain = 1.0f,
          outGainTarget = 1.0f;
    float tiltLowStep = 0.0f, tiltHighStep = 0.0f, outGainStep = 0.0f;
    float controlCoef10 = 0.0f, controlCoef15 = 0.0f;
    float hpfHzNow = 0.0f;
    std::array<Color, 2> sweepColours {};
    std::int32_t sweepModelA = -1, sweepModelB = -1;
    float weightA = 0.0f, weightB = 0.0f, weightNowA = 0.0f, weightNowB = 0.0f, weightStepA = 0.0f, weightStepB = 0.0f;
    std::uint32_t warmA = 0, warmB = 0;
    bool sweepMoving = false;
    float transientNow = 0.0f, sustainNow = 0.0f, sweepNow = 0.0f;
    std::array<std::array<float, 11>, 8> calibration {};
    float transientFast = 0.0f, transientSlow = 0.0f, transientGain = 1.0f, transientHistory = 0.0f;
    float transientFastRise = 0.0f, transientFastFall = 0.0f, transientSlowRise = 0.0f, transientSlowFall = 0.0f,
          transientGainCoef = 0.0f, transientHistoryCoef = 0.0f;
    SustainShaper sustainShaper {};
    std::unique_ptr<live::Space> space;
    float hpfGate = 0.0f;
    std::uint32_t controlCounter = 0;

    // Published at every control update, read by meters and pictures.
    float tiltLowDb = 0.0f, tiltHighDb = 0.0f, eqGainDb = 0.0f, compressionDb = 0.0f, keyedDb = 0.0f,
          limiterDb = 0.0f, keyedShown = 0.0f, detectorPeak = 0.0f, outputPeakDb = 0.0f, duckLawDb = 0.0f,
          duckPhase = 0.0f;
    bool duckPlaying = false;
    // After every block.
    float reductionDb = 0.0f, duckDb = 0.0f;

    bool metering = false;
    std::array<std::atomic<float>, kMeterPoints> rmsDb;
    std::array<std::atomic<float>, kMeterPoints> peakDb;
    std::array<float, kMeterPoints> meanPower {}, peakHold {};
    float outputPeak = 0.0f;
    std::uint32_t silentSamples = 0;
    float lastBlockPeak = 0.0f;

private:
    void highPass (std::uint32_t slopeIndex, float& left, float& right) noexcept;
    void listenToKey (std::uint32_t n) noexcept;
    // The pair's compressors on one sample, with the key and the hand-over key.
    void tickCompressors (float& left, float& right, float kl, float kr, float hl, float hr) noexcept;
    // One sample of the key side: which source is heard and how much.
    void keySample (float l, float r, float& kl, float& kr, float& hl, float& hr) noexcept;
    void readKey (std::uint32_t track, float& left, float& right) const noexcept;
    void runSweep (float& left, float& right) noexcept;
    void finishBlock() noexcept;
    void publish (float eqGain) noexcept;
    DynamicsControls dynamicsControls() const noexcept;
    ColorControls colourControls() const noexcept;
    float knob (unsigned index) const noexcept { return smoothers[index].value; }

    Dynamics spare {}; // room for a copy while instances swap roles
};

// The compressor's incoming instance starts at the outgoing one's reduction and
// takes over its make-up memory.
template <>
void FinishStage::Pair<Dynamics, DynamicsModel>::want (DynamicsModel model) noexcept;
} // namespace qv::fx::finish
