#pragma once

// The REVERB stage of a track chain. It runs the model the track selected and
// keeps the previous model ringing at its own loudness when the model
// changes: the algorithmic models in a tail pool of three reverb engines, the
// hosted ones (spectral, nimbus, convolution and room reverbs) in their own
// engines behind guest fades. All of them add into one wet bus per piece of
// at most 256 frames, which the slot mixes with the dry input behind the
// model's loudness trim and a soft limit. Ahead of the engines sits the
// LOWCUT filter; the other tracks' reverb sends come in as bleed.
//
// Every slot also carries the flagship reverb: pages that shape the wet path
// (high cut, extra pre-delay, width, tilt, level), add a second reverb (the B
// engine, itself a Slot with its flagship off) in parallel, in series or on
// the upper band, modulate size, tone, blend and pan with an LFO and a pitch
// wobble, freeze the tail and duck it from this or another track. With its
// pages neutral the flagship costs one test per block.
//
// Threads: everything but the owner calls below runs on the thread that
// renders the chain and never allocates, locks or waits. Hosted engines and
// the B slot are built away from the audio thread by the make functions and
// offered from one owner thread at a time; the slot takes them lock-free at
// its next reset or run and hands back what they replaced, which the owner's
// next offer (or collectRetired) frees. An engine taken in receives the
// parameters the slot already holds for it.

#include "fx/convreverb/Engine.h"
#include "fx/delay/Guest.h"
#include "fx/delay/Handover.h"
#include "fx/delay/TailPool.h"
#include "fx/interaction/View.h"
#include "fx/reverb/Engine.h"
#include "fx/reverb/Flagship.h"
#include "fx/reverb/Nimbus.h"
#include "fx/reverb/Parameters.h"
#include "fx/reverb/Room.h"
#include "fx/reverb/SendCut.h"
#include "fx/spectral/Reverb.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::fx::reverb
{
// A value that glides exponentially towards its target, never slower than a
// floor step per frame.
struct Glide
{
    float current = 0.0f;
    float target = 0.0f;
    float coef = 1.0f;
    float floor = 0.0f;

    void setTime (double seconds, double rate) noexcept;
    void jump() noexcept { current = target; }
    void set (float v) noexcept { current = target = v; }
    bool at (float v) const noexcept { return current == v && target == v; }
    float step() noexcept
    {
        const float d = target - current;
        if (d == 0.0f)
            return current;
        float s = coef * d;
        if (std::abs (s) < floor)
            s = d > floor ? floor : (d < -floor ? -floor : d);
        if (s == d)
            current = target;
        else
        {
            current += s;
            if (d > 0.0f ? current >= target : current <= target)
                current = target;
        }
        return current;
    }
};

class Slot
{
public:
    static constexpr unsigned kPiece = 256;

    Slot() = default;
    Slot (const Slot&) = delete;
    Slot& operator= (const Slot&) = delete;

    // Allocates (the engines' rings, the flagship's blocks, the room engine
    // when there is none). A rate of 0 or below counts as 48000.
    void prepare (double rate);
    void reset() noexcept;
    bool tailAudible() const noexcept;

    // Off the audio thread: engines prepared at the rate. makeB makes a whole
    // second slot with its flagship off, for the flagship's B engine.
    static std::unique_ptr<nimbus::Engine> makeNimbus (double rate);
    static std::unique_ptr<convreverb::Engine> makeConvolve (double rate);
    static std::unique_ptr<spectral::Reverb> makeSpectral (double rate);
    static std::unique_ptr<Slot> makeB (double rate);

    // Owner thread: hands an engine to the slot (freeing what an earlier
    // hand-over replaced); collectRetired frees what the slot replaced.
    void offerNimbus (std::unique_ptr<nimbus::Engine> engine);
    void offerConvolve (std::unique_ptr<convreverb::Engine> engine);
    void offerSpectral (std::unique_ptr<spectral::Reverb> engine);
    void offerB (std::unique_ptr<Slot> slot);
    void collectRetired();
    // Audio thread: takes offered engines in now (run and reset do it too).
    void adoptEngines() noexcept;

    // withSend false leaves the send-cut filter and the send gain alone (the
    // owner's bleed path applies them with setSendParameters).
    void setParameters (const Parameters& p, bool withSend) noexcept;
    void setSendParameters (const Parameters& p) noexcept;
    // The engines' part of a settings change (the gains stay).
    void applyModel (const Parameters& p) noexcept;
    // Keeps every engine that rings out at its own model's loudness.
    void rescaleTails (const Parameters& p) noexcept;

    // The bleed path's send: the input through the send-cut filter into cut,
    // and that times the smoothed send gain into send.
    void send (const float* inL, const float* inR, float* cutL, float* cutR, float* sendL, float* sendR,
               std::uint32_t frames) noexcept;
    // The stage. send (the input already through the send-cut filter) and
    // bleed (the other tracks' sends) may be null; out may be dry.
    void run (const float* dryL, const float* dryR, const float* sendL, const float* sendR, const float* bleedL,
              const float* bleedR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // Every engine on up to 256 frames, summed into the wet buffers; bleed may be null.
    void engines (const float* inL, const float* inR, const float* bleedL, const float* bleedR,
                  unsigned frames) noexcept;

    // The flagship.
    void prepareFlagship (double rate);
    void resetFlagship() noexcept;
    void flagshipSet (const Parameters& p) noexcept;
    bool flagshipIdle() const noexcept;
    // The B engine's entry: only the wet signal of up to 256 frames.
    void runWet (const float* inL, const float* inR, float* outL, float* outR, unsigned frames) noexcept;
    void runFlagship (const float* dryL, const float* dryR, const float* sendL, const float* sendR,
                      const float* bleedL, const float* bleedR, float* outL, float* outR,
                      std::uint32_t frames) noexcept;

    // The engines.
    TailPool<Engine, Parameters, Model> pool;
    std::array<float, kPiece> wetLeft {}, wetRight {};
    Owned<spectral::Reverb> spectral;
    bool spectralActive = false;
    Guest<nimbus::Engine, kPiece> nimbus {};
    nimbus::Parameters nimbusParameters {};
    bool nimbusSet = false;
    Guest<convreverb::Engine, kPiece> convolve {};
    convreverb::Parameters convolveParameters {};
    bool convolveSet = false;
    Guest<room::Engine, kPiece> room {};
    room::Parameters roomParameters {};
    bool roomSet = false;

    // The spectral engine's hosting, as a guest's.
    float spectralOutputGain = 0.0f;
    float spectralOutputStep = 0.0f;
    float spectralExpiryStep = 0.0f;
    std::uint64_t spectralAge = 0;
    std::uint64_t spectralHold = 0;
    float spectralInputGain = 0.0f;
    float spectralInputStep = 0.0f;
    float spectralLevel = 1.0f;
    float spectralLevelTarget = 1.0f;
    float spectralLevelCoef = 1.0f;
    std::array<float, kPiece> spectralInLeft {}, spectralInRight {}, spectralOutLeft {}, spectralOutRight {};

    // Dry and wet gains.
    float levelCoef = 1.0f;
    float dry = 1.0f, dryTarget = 1.0f;
    float wet = 1.0f, wetTarget = 1.0f;
    bool levelsSet = false;

    // The send-cut filter, its output, the bleed and the send.
    sendcut::Filter sendCut {};
    std::array<float, kPiece> cutLeft {}, cutRight {};
    float bleedCoef = 1.0f;
    float bleed = 0.0f, bleedTarget = 0.0f;
    std::array<float, kPiece> bleedLeft {}, bleedRight {};
    float sendCoef = 0.0f; // 3 ms pole
    float sendLevel = 0.0f;
    float sendAim = 0.0f;
    float sendTarget = 0.0f;
    bool sendStarted = false; // cleared so the next send starts at its target

    // The flagship's state.
    bool flagshipOff = false;
    Parameters flagshipParameters {};    // the last record given to flagshipSet
    flagship::Knobs effective {};        // snapped, with the page switches applied
    Owned<Slot> b;                       // the B slot, null until installed
    bool bChosen = false;
    Model bModel = Model::VELVET;
    Parameters bRecord {};
    bool bValid = false;
    bool bSelected = false;
    float bFade = 0.0f;
    float bFadeStep = 0.0f;
    bool bSounding = false;
    std::uint64_t bSilent = 0;
    bool bCutOff = false;
    Glide blend, parallel, series, split;
    Glide width, tilt, level, duckDepth, layer;
    Glide wobbleDepth, modSize, modTone, modBlend, modPan;
    bool glidesPrimed = false;
    float xoverCurrent = 400.0f, xoverTarget = 400.0f;
    std::array<float, 2> xoverS1 {}, xoverS2 {};
    flagship::Lateness offset;
    flagship::HighCutFilter highCut;
    flagship::Lateness pre;
    std::array<float, 2> tiltState {};
    float tiltPole = 0.0f;
    flagship::ModLfo lfo;
    std::array<float, kPiece> lfoLeft {}, lfoRight {};
    float lfoLast = 0.0f;
    bool modulated = false;
    std::array<std::vector<float>, 2> wobbleRing {};
    std::size_t wobbleWrite = 0;
    bool wobbleOn = false;
    float wobbleGain = 0.0f;
    float wobbleStep = 0.0f;
    std::uint64_t wobbleWarm = 0;
    std::uint64_t wobbleWarmLimit = 0;
    float wobbleDev = 0.0f;
    float wobbleCoef = 0.0f;
    bool wobblePrimed = false;
    float duckEnv = 0.0f;
    float duckGain = 1.0f;
    float duckCoef = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float threshold = -30.0f; // dB
    unsigned duckSource = 0;  // 0 the track itself, 1..8 tracks T1..T8
    bool duckPrimed = false;
    bool freezeEngaged = false;
    float freezeGain = 0.0f;
    float freezeStep = 0.0f;
    flagship::WetLoop loop;

    // The other tracks for this block, written by the chain before run and
    // forgotten after it, with the frames already done in the block.
    interaction::View view {};
    std::uint32_t viewFrames = 0;

    // Per-frame gains for the bleed input while the freeze closes the input.
    std::array<float, kPiece> bleedWindow {};
    bool bleedWindowOn = false;

    double sampleRate = 48000.0;
    double flagshipRate = 48000.0;
    Parameters current {}; // the last record, model normalised

    // Piece buffers: the dry input, the engines' input, the flagship's
    // input X, A's input, X's upper band, B's input and output, the wet, and
    // per-frame values.
    std::array<float, kPiece> dryLeft {}, dryRight {};
    std::array<float, kPiece> sendInLeft {}, sendInRight {};
    std::array<float, kPiece> xLeft {}, xRight {};
    std::array<float, kPiece> aLeft {}, aRight {};
    std::array<float, kPiece> highLeft {}, highRight {};
    std::array<float, kPiece> bInLeft {}, bInRight {};
    std::array<float, kPiece> bOutLeft {}, bOutRight {};
    std::array<float, kPiece> outWetLeft {}, outWetRight {};
    std::array<float, kPiece> dryGains {};
    std::array<float, kPiece> freezeValues {}, layerValues {}, bFades {};
    std::array<float, kPiece> parallelWeights {}, seriesWeights {}, splitWeights {};

private:
    void piece (const float* dryL, const float* dryR, const float* sendL, const float* sendR, std::uint32_t offset,
                unsigned n, const float*& inL, const float*& inR) noexcept;
    void runSpectral (const float* inL, const float* inR, unsigned n) noexcept;
    void modulate() noexcept;
    void runB (unsigned n) noexcept;
    void wetStages (unsigned n) noexcept;

    Handover<nimbus::Engine> nimbusHandover;
    Handover<convreverb::Engine> convolveHandover;
    Handover<spectral::Reverb> spectralHandover;
    Handover<Slot> bHandover;
};
} // namespace qv::fx::reverb
