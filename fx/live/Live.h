#pragma once

// The live capture engines that effect stages host (FREEZE, CLOUD, SYMPATHY,
// TUNE, SMEAR, METAMORPH, KODAMA, ADDITIVE, EXCITE): their kinds, their knob
// catalogue, the parameter record a host hands them and the engine
// interface. The delay stage hosts four of them (FREEZE, CLOUD, SYMPATHY and
// KODAMA) as its models 12 to 15.
//
// This form holds the catalogue of the kinds the delay stage hosts and the
// interface; no kind has an engine yet, so make() gives none and a host plays
// no wet sound for these kinds.

#include "fx/delay/Harmony.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv::fx::live
{
enum class Kind : std::uint8_t
{
    FREEZE = 0,
    CLOUD = 1,
    SYMPATHY = 2,
    TUNE = 3,
    SMEAR = 4,
    METAMORPH = 5,
    KODAMA = 6,
    ADDITIVE = 7,
    EXCITE = 8
};

constexpr unsigned kKinds = 9;
constexpr unsigned kKnobs = 7;

// What a host hands its live engine.
struct Parameters
{
    std::array<float, kKnobs> knobs {};                  // the kind's knobs 0..6
    float send = 1.0f;                                   // input send level
    float tempo = 120.0f;                                // BPM
    float spare = 4.0f;                                  // the engines' own; hosts leave it alone
    std::uint32_t track = 0;                             // the host track, from the interaction view
    std::array<float, 3> kodamaExtras { 0.5f, 0.0f, 0.0f }; // KODAMA: SHIMMER, SCALE, FREEZE
    drone::Harmony harmony {};
};

class Engine
{
public:
    virtual ~Engine() = default;
    virtual Kind kind() const noexcept = 0;
    virtual void prepare (double rate) = 0;
    virtual void reset() noexcept = 0;
    virtual void setParameters (const Parameters& parameters) noexcept = 0;
    virtual void setClock (long long frame) noexcept = 0;
    virtual void setTransport (double, float, bool) noexcept {}
    virtual void setSide (const float*, const float*) noexcept {}
    virtual void woken() noexcept {}
    // Overwrites the outputs with n frames of wet sound.
    virtual void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n) noexcept = 0;
    virtual bool tailAudible() const noexcept = 0;
    virtual unsigned latencySamples() const noexcept = 0;
    virtual bool asleep() const noexcept = 0;
};

// Builds the kind's engine prepared at the rate; null for a kind without one.
// Allocates: never on the audio thread.
std::unique_ptr<Engine> make (Kind kind, double rate);

// "FREEZE" ... "EXCITE"; past 8 the empty string.
const char* kindName (Kind kind) noexcept;
// Seven knobs per kind; past 6, past kind 8 or a kind without a catalogue: "" and 0.
const char* knobName (Kind kind, unsigned knob) noexcept;
float knobDefault (Kind kind, unsigned knob) noexcept;
// The knob's text, snprintf semantics; returns the snprintf result (0 for no text).
int valueText (Kind kind, unsigned knob, float value, float tempo, char* buffer, std::size_t size) noexcept;

// KODAMA's three extras: SHIMMER, SCALE, FREEZE.
float kodamaExtraDefault (unsigned extra) noexcept;
int kodamaExtraText (unsigned extra, float value, char* buffer, std::size_t size) noexcept;
} // namespace qv::fx::live
