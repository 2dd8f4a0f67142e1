#pragma once

// The FINISH stage, the last stage of every track chain. This form runs none
// of the stage's sections yet and passes its input through; it keeps what the
// chain hands it: the key view of the block with its count of frames read, the
// duck's transport, and the key listening the chain keeps going while the
// stage is skipped.

#include "fx/interaction/View.h"

#include <cstdint>

namespace qv::fx::finish
{
// DUCK: the tempo-locked level dip of the finish stage.
class Duck
{
public:
    void setTransport (double position, float tempo, bool playing) noexcept;

    double position = 0.0; // beats
    float tempo = 120.0f;
    bool playing = false;
};

class FinishStage
{
public:
    void prepare (double rate) noexcept;
    void reset() noexcept;
    // One block; called in place by the chain.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // Keeps the key listening going while the stage itself is skipped.
    void listen (std::uint32_t frames) noexcept;

    float sampleRate = 48000.0f;
    interaction::View view {};     // the tracks' outputs for this block; cleared by process and listen
    std::uint32_t keyPosition = 0; // samples read from the key in this block
    Duck ducker {};
};
} // namespace qv::fx::finish
