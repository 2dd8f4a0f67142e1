#pragma once

// The DRONEFIELD delay model: an engine that captures the spectrum it hears
// and holds it as a gliding drone pulled toward the harmony. The delay slot
// builds it away from the audio thread and hosts it in a guest.
//
// This form holds the knob catalogue's names and defaults, the parameter
// record and the interface the delay slot drives; the drone does not sound
// yet (its output is silent and it reports no tail).

#include "fx/delay/Harmony.h"
#include "fx/interaction/View.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::fx::drone
{
constexpr unsigned kKnobs = 24;

// 0 "DRONE", 1 "HARMONY", any other "SPECTRUM".
const char* panelName (unsigned panel) noexcept;
// Past knob 23: "" and 0.
const char* knobName (unsigned knob) noexcept;
float knobDefault (unsigned knob) noexcept;
// The knob's text, snprintf semantics; this form has no texts yet (writes "").
int valueText (unsigned knob, float value, float unused, char* buffer, std::size_t size) noexcept;

struct Parameters
{
    Parameters() noexcept;
    std::array<float, kKnobs> knobs {};
    Harmony harmony {};
    float tempo = 120.0f;
};

class Engine
{
public:
    void prepare (double rate);
    void reset() noexcept;
    void setParameters (const Parameters& p) noexcept { parameters = p; }
    void setTransport (double beat, float tempo, bool playing) noexcept;
    void setClock (long long frame) noexcept { clock = frame; }
    // Overwrites the outputs with the wet drone.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n) noexcept;
    bool tailAudible() const noexcept { return false; }

    double sampleRate = 48000.0;
    Parameters parameters;
    interaction::View interaction {}; // the slot's view, handed over before each piece
    long long clock = 0;
    float tempo = 120.0f;
};
} // namespace qv::fx::drone
