#pragma once

// One hosted engine of another kind inside an effect slot (a drone or live
// engine in the delay slot, a band reverb in the reverb slot). The guest
// fades the engine's input and output in when the slot selects it and out
// when it is deselected, lets it ring for a while after that, and skips it
// once it is silent. The slot sets active, restarts age when it switches the
// guest off, sets the level target (its tail rescaling) and the constants.
//
// Engine needs process(inL, inR, outL, outR, n) overwriting its outputs and
// tailAudible() const; an engine with setClock(frame) gets the guest's clock.
// Everything runs on the slot's thread; the buffers are members, so nothing
// allocates.

#include "fx/delay/Handover.h"

#include <array>
#include <cstdint>

namespace qv::fx
{
template <class Engine, unsigned Piece>
struct Guest
{
    static constexpr unsigned piece = Piece; // frames per piece of work

    Owned<Engine> engine;       // null until the owner installs one
    bool active = false;        // the slot currently selects this engine
    float outputGain = 0.0f;
    float inputGain = 0.0f;
    float outputStep = 0.0f;    // per frame
    float inputStep = 0.0f;
    float expiryStep = 0.0f;
    float level = 1.0f;         // smoothed output level
    float levelTarget = 1.0f;
    float levelCoef = 1.0f;
    std::uint64_t age = 0;      // frames since switched off
    std::uint64_t hold = 0;     // frames it may ring before it fades out
    std::uint64_t clock = 0;    // frames processed, or the chain's clock when driven
    bool clockDriven = false;   // the chain writes its running frame total into clock
    std::array<float, Piece> inLeft {}, inRight {}, outLeft {}, outRight {};

    // The fade times of a slot at a rate.
    void setTimes (double rate, double fadeIn, double fadeInput, double hold_, double expiry, double levelPole) noexcept
    {
        outputStep = static_cast<float> (1.0 / (fadeIn * rate));
        inputStep = static_cast<float> (1.0 / (fadeInput * rate));
        expiryStep = static_cast<float> (1.0 / (expiry * rate));
        hold = static_cast<std::uint64_t> (hold_ * rate);
        levelCoef = static_cast<float> (levelPole);
    }

    // n <= Piece frames of the engine's output added into out.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n) noexcept
    {
        const std::uint64_t c = clock;
        clock += n;
        if (engine == nullptr)
        {
            inputGain = 0.0f;
            return;
        }
        if (! active && (outputGain <= 0.0f || ! engine->tailAudible()))
        {
            inputGain = 0.0f;
            return;
        }
        if constexpr (requires (Engine& e) { e.setClock (0LL); })
            if (clockDriven)
                engine->setClock (static_cast<long long> (c));

        const float* l = inL;
        const float* r = inR;
        if (! (active && inputGain >= 1.0f))
        {
            const float target = active ? 1.0f : 0.0f;
            for (unsigned i = 0; i < n; ++i)
            {
                inputGain = active ? inputGain + inputStep : inputGain - inputStep;
                inputGain = inputGain > 0.0f ? (inputGain < 1.0f ? inputGain : 1.0f) : 0.0f;
                if (active ? inputGain > target : inputGain < target)
                    inputGain = target;
                inLeft[i] = inL[i] * inputGain;
                inRight[i] = inR[i] * inputGain;
            }
            l = inLeft.data();
            r = inRight.data();
        }
        engine->process (l, r, outLeft.data(), outRight.data(), n);

        const bool expired = ! active && age >= hold;
        for (unsigned i = 0; i < n; ++i)
        {
            if (active)
                outputGain = outputGain + outputStep < 1.0f ? outputGain + outputStep : 1.0f;
            else if (expired)
                outputGain = outputGain - expiryStep > 0.0f ? outputGain - expiryStep : 0.0f;
            level += (levelTarget - level) * levelCoef;
            const float g = outputGain * level;
            outL[i] += outLeft[i] * g;
            outR[i] += outRight[i] * g;
        }
        if (! active)
        {
            age += n;
            if (! engine->tailAudible())
                outputGain = 0.0f;
        }
    }
};
} // namespace qv::fx
