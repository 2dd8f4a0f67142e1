#pragma once

// The spectral delay: every bin of the mid and side signal gets its own delay
// time and feedback. The delay stage hosts it as its SPECTRAL model (and as
// the flagship loop's SPECTRAL mode).
//
// This form holds the knob catalogue's names and defaults, the settings
// record and the interface the delay slot drives; the delay does not sound
// yet (its output is silent and nothing is written into its ring).

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::fx::spectral
{
constexpr unsigned kDelayKnobs = 16;

struct DelayParameters
{
    DelayParameters() noexcept;
    std::array<float, kDelayKnobs> knobs {}; // index = 8 x panel + knob
    float tempo = 120.0f;                    // BPM
    float seconds = 0.0f;                    // above 0: the base time in place of TIME's mapping
};

namespace delaytext
{
// "DELAY" for panel 0, "SPECTRUM" otherwise.
const char* panelName (unsigned panel) noexcept;
// Panels 0 and 1, knobs 0..7; anything else "" and 0.
const char* knobName (unsigned panel, unsigned knob) noexcept;
float knobDefault (unsigned panel, unsigned knob) noexcept;
// The knob's text, snprintf semantics; this form has no texts yet (writes "").
int valueText (unsigned panel, unsigned knob, float value, float tempo, char* buffer, std::size_t size) noexcept;
} // namespace delaytext

class Delay
{
public:
    void prepare (double rate, double maxSeconds);
    void reset() noexcept;
    // Overwrites the outputs with the wet signal; input false closes the input.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, bool input) noexcept;
    // The tail has died out once nothing was written for eight frames.
    bool holdsSound() const noexcept { return lastWrite + 8 >= frames; }

    DelayParameters parameters;    // written directly by the host
    std::uint64_t frames = 0;      // frames (hops) run since reset
    std::uint64_t lastWrite = 0;   // the last frame that wrote energy into the ring
    double sampleRate = 48000.0;
    unsigned hop = 256;            // samples per frame
    unsigned pending = 0;          // samples toward the next hop
};
} // namespace qv::fx::spectral
