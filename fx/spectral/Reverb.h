#pragma once

// The spectral reverb: four lanes of spectral frames with per-bin delays,
// decay per band, a Hadamard mix and spectral transforms in the feedback.
// The reverb stage hosts it as its SPECTRAL model.
//
// This form holds the knob catalogue's names and defaults and the fields and
// calls the reverb slot uses; the reverb does not sound yet (its output is
// silent and its tail test reports silence).

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::fx::spectral
{
constexpr unsigned kReverbKnobs = 16;

namespace reverbtext
{
// "SPACE" for panel 0, "SPECTRUM" for any other.
const char* panelName (unsigned panel) noexcept;
// Knobs 0..7 of panel 0 or of any other panel; a knob above 7 "" and 0.
const char* knobName (unsigned panel, unsigned knob) noexcept;
float knobDefault (unsigned panel, unsigned knob) noexcept;
// The knob's text, snprintf semantics; this form has no texts yet (writes "").
int valueText (unsigned panel, unsigned knob, float value, float tempo, char* buffer, std::size_t size) noexcept;
} // namespace reverbtext

class Reverb
{
public:
    Reverb() noexcept;

    void prepare (double sampleRate);
    void reset() noexcept;
    // Overwrites the outputs with the wet signal; inputOpen admits new input.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, bool inputOpen) noexcept;
    // The host's tail test.
    bool tailRunning() const noexcept { return quietFrames < preLength + laneLength; }

    double sampleRate = 48000.0;
    std::array<float, kReverbKnobs> knobTarget {}; // written by the host
    float tempo = 120.0f;                          // written by the host
    bool inputOpen = true;
    std::uint32_t laneLength = 0;
    std::uint32_t preLength = 0;
    std::uint32_t quietFrames = 1000;
};
} // namespace qv::fx::spectral
