#pragma once

// The DELAY stage of a track chain. This form runs no delay model yet: its dry
// path passes the input unchanged and its wet bus is silent. It keeps what the
// chain hands it (transport, interaction view, the clock of its hosted
// engines) and produces the track's delay send with the real send smoothing,
// whose level is 0 until a delay model sets one.

#include "fx/delay/Guest.h"
#include "fx/interaction/View.h"

#include <array>
#include <cstdint>

namespace qv::fx
{
namespace drone
{
class Engine;
}
namespace live
{
class Engine;
}
} // namespace qv::fx

namespace qv::fx::delay
{
class Slot
{
public:
    void prepare (double rate, double maxSeconds) noexcept;
    void reset() noexcept;
    void setTransport (double position, float tempo, bool playing) noexcept;
    // This track's delay send: the input times the smoothed send level.
    void reportSend (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // The stage; out may be in. The bleed inputs (other tracks' sends) may be null.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                  const float* bleedL, const float* bleedR) noexcept;
    bool tailAudible() const noexcept { return false; }

    // The five hosted-engine holders whose clock the chain drives.
    Guest<drone::Engine, 256> drone {};
    std::array<Guest<live::Engine, 256>, 4> live {}; // FREEZE, CLOUD, SYMPATHY, KODAMA

    bool prepared = false;
    double sampleRate = 48000.0;
    double maxSeconds = 0.0;
    double position = 0.0;
    float tempo = 120.0f;
    bool playing = false;
    interaction::View view {};  // written by the chain before each process
    float sendCoef = 0.0f;      // 3 ms pole
    float send = 0.0f;
    float sendGoal = 0.0f;
    float sendTarget = 0.0f;
    bool sendStarted = false;   // cleared so the next send starts at its target
};
} // namespace qv::fx::delay
