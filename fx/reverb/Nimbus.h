#pragma once

// The nimbus band reverb: a spectral reverb whose decay follows a three-band
// curve, with bloom, shimmer, freeze and ducking. The reverb stage hosts it
// as its NIMBUS model.
//
// This form holds the knob catalogue's names and defaults, the settings
// record and the interface the reverb slot drives; the reverb does not sound
// yet (its output is silent and it reports no tail).

#include <array>
#include <cstddef>

namespace qv::fx::nimbus
{
constexpr unsigned kKnobs = 16;

struct Parameters
{
    Parameters() noexcept;
    std::array<float, kKnobs> knobs {};
    float tempo = 120.0f; // BPM
};

// "SPACE" for panel 0, "BANDS" for any other.
const char* panelName (unsigned panel) noexcept;
// Knobs 0..15; anything else "" and 0.
const char* knobName (unsigned knob) noexcept;
float knobDefault (unsigned knob) noexcept;
// The knob's text, snprintf semantics; this form has no texts yet (writes "").
int valueText (unsigned knob, float value, float tempo, char* buffer, std::size_t size) noexcept;

class Engine
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (const Parameters& p) noexcept;
    // The frame clock of the chain that drives it.
    void setClock (long long frame) noexcept;
    // Overwrites the outputs with the wet signal.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n) noexcept;
    bool tailAudible() const noexcept { return false; }

    double sampleRate = 48000.0;
    Parameters parameters {};
    long long clock = 0;
};
} // namespace qv::fx::nimbus
