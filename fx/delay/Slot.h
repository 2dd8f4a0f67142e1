#pragma once

// The DELAY stage of a track chain. It runs the model the track selected and
// keeps the previous model ringing when the model changes: the delay engine's
// models in a tail pool of three engines, the hosted models in their own
// engines (the spectral delay, the reservoir, the drone and four live kinds
// in guests). All of them add into one wet bus per piece of at most 256
// frames, which the slot mixes with the dry input behind the model's loudness
// trim and a soft limit. It also produces the track's delay send for the
// bleed path, on which every track's delay hears the other tracks' sends.
//
// Threads: everything but the owner calls below runs on the thread that
// renders the chain and never allocates, locks or waits. Hosted engines are
// built away from the audio thread (makeLive, makeDrone, makeSpectral,
// makeReservoir) and offered to the slot (offerDrone, offerLive,
// offerSpectral, offerReservoir) from one owner thread at a time; the slot
// takes them lock-free at its next reset or process and hands back what they
// replaced, which the owner's next offer (or collectRetired) frees. An engine
// taken in receives the parameters the slot already holds for it.

#include "fx/delay/Drone.h"
#include "fx/delay/Engine.h"
#include "fx/delay/Guest.h"
#include "fx/delay/Handover.h"
#include "fx/delay/Parameters.h"
#include "fx/delay/Reservoir.h"
#include "fx/delay/TailPool.h"
#include "fx/interaction/View.h"
#include "fx/live/Live.h"
#include "fx/spectral/Delay.h"

#include <array>
#include <cstdint>
#include <memory>

namespace qv::fx::delay
{
class Slot
{
public:
    static constexpr unsigned kPiece = 256;
    static constexpr unsigned kLiveKinds = 4; // FREEZE, CLOUD, SYMPATHY, KODAMA

    Slot() = default;
    Slot (const Slot&) = delete;
    Slot& operator= (const Slot&) = delete;

    // Allocates (the engines' rings). A rate of 0 or below counts as 48000.
    void prepare (double rate, double maxSeconds);
    void reset() noexcept;
    // After a saved state was loaded: sounding pool engines fade out fast,
    // and the next parameters may reuse the parked live engine directly.
    void restart() noexcept;
    bool tailAudible() const noexcept;

    // Off the audio thread: hosted engines prepared at the rate (null for a
    // model with no live engine).
    static std::unique_ptr<live::Engine> makeLive (Model model, double rate);
    static std::unique_ptr<drone::Engine> makeDrone (double rate);
    static std::unique_ptr<spectral::Delay> makeSpectral (double rate);
    static std::unique_ptr<reservoir::Reservoir> makeReservoir (double rate);

    // Owner thread: hands an engine to the slot (freeing what an earlier
    // hand-over replaced). A live engine goes to guest 0..3 (FREEZE, CLOUD,
    // SYMPATHY, KODAMA); another index is ignored.
    void offerDrone (std::unique_ptr<drone::Engine> engine);
    void offerLive (unsigned index, std::unique_ptr<live::Engine> engine);
    void offerSpectral (std::unique_ptr<spectral::Delay> engine);
    void offerReservoir (std::unique_ptr<reservoir::Reservoir> engine);
    // Owner thread: frees the engines the slot has replaced.
    void collectRetired();
    // Audio thread: takes the offered engines in now (process and reset do it too).
    void adoptEngines() noexcept;

    // Position in quarter notes, tempo in BPM; passed on to the hosted engines.
    void setTransport (double position, float tempo, bool playing) noexcept;
    void setParameters (const Parameters& p) noexcept;
    // Only the send level, for an owner that applies the rest later in the block.
    void setSendParameters (const Parameters& p) noexcept;
    // Keeps every ringing engine at its own model's calibrated level under the new model's trim.
    void rescaleTails (const Parameters& p) noexcept;

    // This track's delay send: the input times the smoothed send level.
    void reportSend (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // The stage; out may be in. The bleed inputs (the other tracks' sends) may be null.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                  const float* bleedL, const float* bleedR) noexcept;

    TailPool<Engine, Parameters, Model> pool;
    bool prepared = false;
    bool restarted = false;
    float reservoirFade = 0.0f;
    float spectralFade = 0.0f;
    float fadeInStep = 0.0f;
    float spectralReleaseStep = 0.0f;
    float reservoirReleaseStep = 0.0f;
    std::uint64_t spectralAge = 0;
    std::uint64_t spectralHold = 0;
    std::array<float, kPiece> mixLeft {}, mixRight {};
    std::array<float, kPiece> reservoirLeft {}, reservoirRight {};
    Owned<spectral::Delay> spectral;
    bool spectralActive = false;
    Guest<drone::Engine, kPiece> drone {};
    drone::Parameters droneParameters {};
    bool droneParametersSet = false;
    std::array<Guest<live::Engine, kPiece>, kLiveKinds> live {};
    std::array<live::Parameters, kLiveKinds> liveParameters {};
    std::array<bool, kLiveKinds> liveParametersSet {};
    std::array<float, kPiece> spectralOutLeft {}, spectralOutRight {};
    float spectralInputFade = 0.0f;
    float spectralInputStep = 0.0f;
    float spectralLevel = 1.0f;
    float spectralLevelTarget = 1.0f;
    float spectralLevelCoef = 1.0f;
    std::array<float, kPiece> spectralInLeft {}, spectralInRight {};
    float levelCoef = 1.0f;
    float dry = 1.0f, dryTarget = 1.0f;
    float wet = 1.0f, wetTarget = 1.0f;
    bool levelsSet = false;
    Owned<reservoir::Reservoir> reservoir;
    bool reservoirActive = false;
    interaction::View view {};   // written by the chain before each process
    float bleedCoef = 1.0f;
    float bleed = 0.0f, bleedTarget = 0.0f;
    std::array<float, kPiece> bleedLeft {}, bleedRight {};
    float bleedPeak = 0.0f;      // largest bleed sample since the owner cleared it
    float sendCoef = 0.0f;       // 3 ms pole
    float send = 0.0f;
    float sendGoal = 0.0f;
    float sendTarget = 0.0f;
    bool sendStarted = false;    // cleared so the next send starts at its target

    // What a hosted engine taken in later receives.
    spectral::DelayParameters spectralParameters {};
    bool spectralParametersSet = false;
    reservoir::Parameters reservoirParameters {};
    bool reservoirParametersSet = false;
    double position = 0.0;
    float tempo = 120.0f;
    bool playing = false;
    bool transportSet = false;

    double sampleRate = 48000.0;
    double maxSeconds = 5.0;

private:
    void runSpectral (const float* inL, const float* inR, unsigned m) noexcept;
    void runReservoir (const float* inL, const float* inR, std::uint32_t offset, unsigned m) noexcept;
    bool anyGuestActive() const noexcept;

    Handover<drone::Engine> droneHandover;
    std::array<Handover<live::Engine>, kLiveKinds> liveHandover;
    Handover<spectral::Delay> spectralHandover;
    Handover<reservoir::Reservoir> reservoirHandover;
    std::array<float, kPiece> inLeft {}, inRight {};
};
} // namespace qv::fx::delay
