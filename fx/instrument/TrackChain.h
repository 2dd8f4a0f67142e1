#pragma once

// One track's effect chain. The machine's stereo output (the synth) and the
// track's own sample layer pass eight stages in a fixed order: SYNTH, SAMPLE,
// SHAPE, FILTER, MOTION, DELAY, REVERB, FINISH. The chain is cut in two halves
// that callers may run at different times:
//
// - the front half (SYNTH and SAMPLE) joins the synth and the sample layer in
//   the sample/synth combiner;
// - the back half (SHAPE to FINISH) adds the finished track into the caller's
//   output buffers, either in one call or in three bleed pieces between which
//   the caller mixes every track's delay and reverb sends.
//
// SHAPE, FILTER, MOTION and FINISH run under a guard that fades them in and
// out without clicks, waits before fading a stage back in, and lets a stage
// sleep after a quarter second of silence in and out (warming it up on silence
// before the first sound after sleeping). DELAY and REVERB always run.
//
// Real time: after prepare nothing allocates, locks or waits; only settle
// allocates. All calls on one chain come from one thread at a time. Every
// member is public: the block path writes several of them directly between
// blocks (clock, clocked, insert, layerInput, useDual, the hurried period and,
// at a pattern launch, the quiet counts of the chain being replaced).

#include "engine/Machine.h"
#include "engine/machines/ensemble/Sampler.h"
#include "fx/delay/Slot.h"
#include "fx/dual/DualFilter.h"
#include "fx/filters/Slot.h"
#include "fx/finish/FinishStage.h"
#include "fx/fxfilter.h"
#include "fx/instrument/MotionTrace.h"
#include "fx/instrument/VelocityTone.h"
#include "fx/interaction/View.h"
#include "fx/mixinteract/MixInteract.h"
#include "fx/reverb/Slot.h"
#include "fx/shape/Chain.h"
#include "fx/timbre/Slot.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::instrument
{
// The stages in running order. Values above 7 are not stages.
enum Stage : std::uint8_t
{
    SYNTH = 0,
    SAMPLE = 1,
    SHAPE = 2,
    FILTER = 3,
    MOTION = 4,
    DELAY = 5,
    REVERB = 6,
    FINISH = 7
};

constexpr unsigned kStages = 8;

// "SYNTH" ... "FINISH", "?" above 7. With the kind of the track's layer as the
// variant, the SAMPLE stage is "VOLQ" (1) or "ZURADOVURA" (2). Static texts.
const char* stageName (std::uint8_t stage) noexcept;
const char* stageName (std::uint8_t stage, int variant) noexcept;

// An optional effect the back half runs after MOTION, in place.
class Insert
{
public:
    virtual ~Insert() = default;
    virtual void process (unsigned index, float* left, float* right, unsigned frames) = 0;
};

// A borrowed piece of work for a guarded stage: a function and its context.
// Work runs on (inL, inR) into (outL, outR), which may be the same buffers; a
// reset ignores the buffers; an idle call gets null buffers and the frames.
struct StageWork
{
    using Function = void (*) (void* context, const float* inL, const float* inR, float* outL, float* outR,
                               std::uint32_t frames);

    Function function = nullptr;
    void* context = nullptr;

    void operator() (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) const
    {
        if (function != nullptr)
            function (context, inL, inR, outL, outR, frames);
    }

    // Wraps a callable taking (inL, inR, outL, outR, frames); the callable
    // must outlive the work.
    template <class F>
    static StageWork of (F& callable) noexcept
    {
        return { [] (void* c, const float* a, const float* b, float* x, float* y, std::uint32_t n)
                 { (*static_cast<F*> (c)) (a, b, x, y, n); },
                 &callable };
    }
};

class TrackChain
{
public:
    // What bleed piece 1 hands the two later pieces.
    struct BackPiece
    {
        std::int64_t clock = 0;   // the chain clock at the start of the piece
        std::uint32_t hurry = 0;  // hurryCountdown at the start of the piece
    };

    using View = fx::interaction::View;

    TrackChain();

    // Prepares every stage and sizes the buffers; ends with reset. A rate of 0
    // or below is taken as 48000, a largest block of 0 as 1.
    void prepare (double rate, std::uint32_t maxBlock);
    // Clears every stage and the working buffers; counters, gains and flags stay.
    void reset() noexcept;
    // Runs a quarter second of silence through both halves with the stage gains
    // snapped to the bypass flags, so a new chain starts from a steady state.
    // Allocates: not for the audio thread.
    void settle (bool silentKeys);

    // processFront, then processBack with no view and unit gains. Adds into the outputs.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // The front half: the synth and the sample layer joined into outL/outR (written).
    void processFront (const float* synthL, const float* synthR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // Fills the synth and sample buffers for the front half.
    void mixSources (const float* synthL, const float* synthR, std::uint32_t frames) noexcept;
    // True when no sample of either buffer exceeds 1e-7 in magnitude.
    static bool silent (const float* left, const float* right, std::uint32_t frames) noexcept;

    void setBypassed (std::uint8_t stage, bool on) noexcept;
    bool bypassed (std::uint8_t stage) const noexcept;

    // A note for the whole chain: the front half, then the back-half filters.
    void trigger (const engine::Knobs8& knobs, std::uint8_t note, float velocity, int articulation, float cents) noexcept;
    // A note for the front half only. articulation: bits 0-5 sample mode, bit 6
    // the mode flag, bit 7 whole semitones; negative leaves them as they were.
    void triggerFront (const engine::Knobs8& knobs, std::uint8_t note, float velocity, int articulation,
                       float cents) noexcept;
    // A note for the back-half filters only.
    void triggerBack (float velocity, const fx::dual::Trig& trig) noexcept;
    void release() noexcept;
    void setTransport (double position, float tempo, bool playing, double barBeats) noexcept;
    // True while the sample layer sounds or the delay or the reverb still rings.
    bool audible() const noexcept;

    // The whole back half for one block, added into the outputs. view may be
    // null; the input is ramped from gainStart towards gainEnd over the block.
    void processBack (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                      const View* view, float gainStart, float gainEnd) noexcept;
    // SHAPE, FILTER, MOTION and the insert, leaving the result in the back buffers.
    void backToDelay (const float* inL, const float* inR, std::uint32_t frames, const View* view, float gainStart,
                      float gainEnd) noexcept;
    // FINISH on the back buffers, then their sum into the outputs.
    void backFinish (float* outL, float* outR, std::uint32_t frames, const View* view) noexcept;
    // Bleed piece 1: the signal before the delay into pre, this track's delay send into send.
    void processBackToDelay (const float* inL, const float* inR, float* preL, float* preR, float* sendL, float* sendR,
                             std::uint32_t frames, const View* view, float gainStart, float gainEnd,
                             BackPiece& piece) noexcept;
    // Bleed piece 2, in place on left/right: DELAY with the other tracks' delay
    // sends, then the reverb's send stage (its filtered input into cut, this
    // track's reverb send into send).
    void processBackDelay (float* left, float* right, const float* bleedL, const float* bleedR, float* cutL,
                           float* cutR, float* sendL, float* sendR, std::uint32_t frames, const View* view,
                           const BackPiece& piece) noexcept;
    // Bleed piece 3: REVERB with its filtered input and the other tracks'
    // reverb sends, then FINISH, added into the outputs.
    void processBackFromReverb (const float* inL, const float* inR, const float* cutL, const float* cutR,
                                const float* bleedL, const float* bleedR, float* outL, float* outR,
                                std::uint32_t frames, const View* view, const BackPiece& piece) noexcept;

    // The guard every fading back-half stage runs under, on the back buffers:
    // work processes them in place, reset clears the stage once it has faded
    // out, idle (may be empty) runs instead of the work while the stage sleeps
    // fully in; warms: the stage runs warmUp frames of silence when it wakes.
    void runGuarded (std::uint8_t stage, std::uint32_t frames, StageWork work, StageWork resetStage, StageWork idle,
                     bool warms) noexcept;
    // The FILTER stage's two engines on the back buffers, crossfaded when
    // useDual changed: slotWork runs from its input into its output buffers,
    // dualWork in place.
    void runEngines (std::uint32_t frames, StageWork slotWork, StageWork dualWork) noexcept;

    // Transport and clock.
    double position = 0.0;     // beats at the start of the next block
    std::int64_t clock = 0;    // sample clock
    bool clocked = false;      // the back half hands clock to its clocked stages and advances it
    float tempo = 120.0f;
    bool playing = false;

    // The stages.
    engine::sample::Sampler sampler { 1 };
    fx::mixinteract::MixInteract interact;
    fx::shape::Chain shape;
    fx::timbre::Slot motion;
    fx::filter::SlitherFilter slither;
    fx::filters::Slot filterSlot;
    fx::dual::DualFilter dual;
    fx::delay::Slot delay;
    fx::reverb::Slot reverb;
    fx::finish::FinishStage finish;

    // Stage switching and sleep.
    std::array<bool, kStages> bypass { false, false, true, true, true, true, true, true };
    std::array<float, kStages> stageGain { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<bool, kStages> slept {};
    std::array<std::uint32_t, kStages> hold {};
    std::array<std::uint32_t, kStages> quiet {};
    std::uint32_t frontQuiet = 0;
    std::uint32_t holdSamples = 1200;  // 0.025 s
    std::uint32_t sleepAfter = 12000;  // 0.25 s
    std::uint32_t warmUp = 1920;       // 0.04 s
    float slowCoef = 0.0f;             // per-sample fade factor, 12 ms time constant
    float fastCoef = 0.0f;             // 2.5 ms, in a hurried period
    std::uint32_t hurryWindow = 2400;  // 0.05 s
    std::uint32_t hurryHold = 96;      // 0.002 s
    std::uint32_t hurryCountdown = 0;

    // Written by the parameter push: the sample/synth combine values in the
    // effect parameters' order ("mix_sample" .. "mix_interact") and the seed of
    // its chance decisions, the fast LFOs of the filter slot's eight knobs, and
    // whether a finish editor shows this track.
    std::array<float, 8> combine {};
    std::uint64_t combineSeed = 0x2545F4914F6CDD1DULL;
    std::array<fx::dual::LfoSetting, 8> filterSlotLfos {};
    bool finishWatched = false;

    // The FILTER stage's engines.
    bool useDual = false;
    float engineMix = 1.0f;            // 1 dual filter, 0 filter slot
    std::uint32_t engineHold = 1200;

    Insert* insert = nullptr;          // not owned
    std::uint32_t insertIndex = 0;
    MotionTrace* trace = nullptr;      // not owned
    // A one-shot extra input of the sample path for the coming block; cleared by mixSources.
    std::array<const float*, 2> layerInput {};
    engine::VelocityTone tone;

    // Working buffers of maxBlock floats.
    std::vector<float> synthL, synthR, sampleL, sampleR, backL, backR, dryL, dryR;
    std::vector<float> engineInL, engineInR, engineOutL, engineOutR, silence;

    double sampleRate = 48000.0;
    std::uint32_t maxBlock = 0;

private:
    bool takes (std::uint32_t frames) const noexcept { return frames > 0 && frames <= maxBlock; }
    void deriveTiming (double rate) noexcept;
    void snapStageGains() noexcept;
    void resetFilterStage() noexcept;
    void runShape (std::uint32_t frames) noexcept;
    void runFilter (std::uint32_t frames) noexcept;
    void runMotion (std::uint32_t frames) noexcept;
    void runFinish (std::uint32_t frames) noexcept;
    std::uint32_t tracePre (std::uint32_t frames, float* pending) noexcept;
    void tracePost (std::uint32_t scanned, const float* pending) noexcept;
    void cycleClock (std::uint32_t frames) noexcept;
    void clockDelayHosts (std::int64_t value) noexcept;
    void lowerHurry (std::uint32_t frames) noexcept;
};
} // namespace qv::instrument
