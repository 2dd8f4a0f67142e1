#pragma once

// The convolution reverb: built-in impulses or impulses taken from the
// sample pool, shaped and convolved. The reverb stage hosts it as its
// CONVOLVE model and shows its catalogue.
//
// This form holds the knob catalogue's names and defaults, the send knob's
// text, the settings record and the interface the reverb slot drives; no
// impulse is loaded yet, so the reverb is silent and reports no tail.

#include <array>
#include <cstddef>

namespace qv::fx::convreverb
{
constexpr unsigned kKnobs = 16;

struct Parameters
{
    Parameters() noexcept;
    std::array<float, kKnobs> knobs {};
    float tempo = 120.0f; // BPM
};

// "IMPULSE" for 0, "SHAPE" for 1, "" for any other panel.
const char* panelName (unsigned panel) noexcept;
// Knobs 0..15 (9..11 have no name); above 15 "" and 0.
const char* knobName (unsigned knob) noexcept;
float knobDefault (unsigned knob) noexcept;
// The knob's text, snprintf semantics (nothing when size is 0); the value is
// clamped to 0..1, a value that is not finite reads as 0. This form writes the
// send knob's text and "" for the other knobs.
int valueText (unsigned knob, float value, char* buffer, std::size_t size) noexcept;

class Engine
{
public:
    Engine() noexcept = default;
    // Allocates; a rate of 0 or below counts as 48000.
    void prepare (double rate);
    void reset() noexcept;
    void setParameters (const Parameters& p) noexcept;
    bool tailAudible() const noexcept { return false; }
    // Overwrites the outputs with the wet signal; the bleed inputs, when the
    // host set them, are taken for this call only and detached after it.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned frames) noexcept;

    double sampleRate = 48000.0;
    Parameters parameters {};
    float inputGain = 0.0f; // from the send knob
    const float* bleedL = nullptr;
    const float* bleedR = nullptr;
};
} // namespace qv::fx::convreverb
