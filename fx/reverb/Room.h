#pragma once

// The room reverb: a rectangular room with image-source early reflections
// and an eight-line late tail whose decay follows the wall material. The
// reverb stage hosts it as its ROOM model.
//
// This form holds the knob catalogue's names and defaults, the settings
// record and the interface the reverb slot drives; the room does not sound
// yet (its output is silent and its tail never runs).

#include <array>
#include <cstddef>

namespace qv::fx::room
{
constexpr unsigned kKnobs = 8;

struct Parameters
{
    Parameters() noexcept;
    std::array<float, kKnobs> knobs {};
    float tempo = 120.0f; // BPM, kept for the host
};

// Knobs 0..7; anything else "" and 0.
const char* knobName (unsigned index) noexcept;
float knobDefault (unsigned index) noexcept;
// The knob's text, snprintf semantics; this form has no texts yet (writes "").
int valueText (unsigned index, float value, char* buffer, std::size_t size) noexcept;

class Engine
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void setParameters (const Parameters& p) noexcept;
    // Overwrites the outputs with the wet signal; the bleed inputs, when the
    // host set them, are taken for this call only and detached after it.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n) noexcept;
    bool tailAudible() const noexcept { return ! idle; }

    double sampleRate = 48000.0;
    Parameters knobs {};
    const float* bleedL = nullptr;
    const float* bleedR = nullptr;
    bool idle = true;
};
} // namespace qv::fx::room
