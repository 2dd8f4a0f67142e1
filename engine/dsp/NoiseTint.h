#pragma once

#include <array>

namespace engine::wavetable
{
// Colouring of a noise source: DC removal, five first-order shelving sections
// from white (tint 0) to a fall of about 6 dB per octave (tint 1), and a tilt of
// up to +-9 dB around 1200 Hz. A default tint passes noise through unchanged.
struct NoiseTint
{
    // tint 0..1 (0 or below: white), tilt -1..1, sample rate in Hz.
    void set (float tint, float tilt, float sampleRate) noexcept;

    // One noise sample through the tint.
    float run (float x) noexcept
    {
        dcState += (x - dcState) * dcCoeff;
        float y = x - dcState;
        if (! flat)
        {
            for (int k = 0; k < 5; ++k)
            {
                const float out = b0[k] * y + state[k];
                state[k] = b1[k] * y - a1[k] * out;
                y = out;
            }
        }
        if (lowGain == 1.0f && highGain == 1.0f)
            return y;
        splitState += (y - splitState) * splitCoeff;
        return splitState * lowGain + (y - splitState) * highGain;
    }

    std::array<float, 5> b0 { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    std::array<float, 5> b1 {};
    std::array<float, 5> a1 {};
    std::array<float, 5> state {};
    float splitState = 0.0f;
    float splitCoeff = 0.0f;
    float lowGain = 1.0f;
    float highGain = 1.0f;
    float dcState = 0.0f;
    float dcCoeff = 0.0f;
    bool flat = true;
};
} // namespace engine::wavetable
