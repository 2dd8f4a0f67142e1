#pragma once

// The LOWCUT filter ahead of the reverb: a fourth-order Butterworth high-pass
// (two state-variable sections) whose corner glides and which fades in and
// out with a smoothstep crossfade, costing nothing while it is off.

#include <array>

namespace qv::fx::sendcut
{
struct Filter
{
    float sampleRate = 48000.0f;
    float upStep = 0.0f;   // mix per frame, fading in (4 ms)
    float downStep = 0.0f; // fading out (20 ms)
    float glide = 0.0f;    // cutoff glide coefficient (15 ms)
    bool on = false;
    float mix = 0.0f;
    float g = 0.0f;        // current prewarped cutoff
    float target = 0.0f;   // target prewarped cutoff
    std::array<float, 2> a {};  // a1 of each section
    std::array<float, 2> ga {}; // g x a1 of each section
    std::array<float, 8> state {}; // per channel: two sections, two integrators each

    void prepare (double rate) noexcept;
    // Off below 0.02; else a corner of 30 to 800 Hz (at most 0.45 of the rate).
    // When it was off and silent, the corner jumps and the state is cleared.
    void set (float lowCut) noexcept;
    // Mix at 1 when on, else 0; the corner at its target, the state cleared.
    void settle() noexcept;
    void coefficients() noexcept;
    // False (nothing written) while off and faded out; out may be in.
    bool process (const float* inL, const float* inR, float* outL, float* outR, unsigned frames) noexcept;
};
} // namespace qv::fx::sendcut
