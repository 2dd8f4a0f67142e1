#pragma once

// The RESERVOIR delay model: four short resonant delay lanes excited by the
// track or by another track and tuned by that source's spectrum. The delay
// slot builds it away from the audio thread, writes its knobs, the
// interaction view and the transport, and mixes its output behind its own
// fade.
//
// This form holds the knob catalogue's names and defaults and the interface
// the delay slot drives; its lanes do not sound yet (the output is silent).

#include "fx/interaction/View.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::fx::reservoir
{
constexpr unsigned kKnobs = 16;

// 0 "RESERVOIR", 1 "INTERACTION", otherwise "".
const char* panelName (unsigned panel) noexcept;
// Past knob 15: "" and 0.
const char* knobName (unsigned knob) noexcept;
float knobDefault (unsigned knob) noexcept;
// The knob's text, snprintf semantics; this form has no texts yet (writes "").
int valueText (unsigned knob, float value, char* buffer, std::size_t size) noexcept;

struct Parameters
{
    Parameters() noexcept;
    std::array<float, kKnobs> knobs {};
};

class Reservoir
{
public:
    void prepare (double rate);
    void reset() noexcept;
    void setTransport (double position, float tempo, bool playing) noexcept;
    // Overwrites the outputs; active false closes the input and lets the lanes ring out.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, bool active) noexcept;

    float sampleRate = 48000.0f;
    Parameters parameters;        // written directly by the delay slot
    interaction::View view {};    // written by the slot before each process, cleared after
    float tempo = 120.0f;
};
} // namespace qv::fx::reservoir
