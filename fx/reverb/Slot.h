#pragma once

// The REVERB stage of a track chain. This form runs no reverb model yet: the
// dry path passes unchanged, the wet bus is silent, the send-cut filter is off
// (its output is the input) and the send level is 0 until a reverb model sets
// one. It keeps what the chain hands it: the interaction view with its count
// of frames read, the clock of its clock-driven engine holder and the
// send-started flag.

#include "fx/delay/Guest.h"
#include "fx/interaction/View.h"

#include <cstdint>

namespace qv::fx::nimbus
{
class Engine;
}

namespace qv::fx::reverb
{
class Slot
{
public:
    void prepare (double rate) noexcept;
    void reset() noexcept;
    // The bleed path's send: the input through the send-cut filter into cut,
    // and that times the smoothed send level into send.
    void send (const float* inL, const float* inR, float* cutL, float* cutR, float* sendL, float* sendR,
               std::uint32_t frames) noexcept;
    // The stage. cut (the input already through the send-cut filter) and bleed
    // (the other tracks' sends) may be null; out may be dry.
    void run (const float* dryL, const float* dryR, const float* cutL, const float* cutR, const float* bleedL,
              const float* bleedR, float* outL, float* outR, std::uint32_t frames) noexcept;
    bool tailAudible() const noexcept { return false; }

    // The one engine holder whose clock the chain drives.
    Guest<nimbus::Engine, 256> nimbus {};

    double sampleRate = 48000.0;
    interaction::View view {};   // the other tracks for this block, written by the chain
    std::uint32_t viewFrames = 0; // frames already read from the view in this block
    float sendCoef = 0.0f;
    float sendLevel = 0.0f;
    float sendAim = 0.0f;
    float sendTarget = 0.0f;
    bool sendStarted = false;
};
} // namespace qv::fx::reverb
