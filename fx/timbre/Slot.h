#pragma once

// The place where one timbre effect plays (each SHAPE slot and the chain's
// MOTION stage hold one). This form holds no effect yet: it passes its input
// through, keeps the transport, clock and interaction view it is given, and
// answers as an effect without memory or cycle would.

#include "fx/interaction/View.h"
#include "fx/timbre/Parameters.h"

#include <cstdint>

namespace qv::fx::timbre
{
// Effect types 0..20 ("DIMENSION" to "IMAGE"); 21 marks an empty SHAPE slot.
using Type = std::uint32_t;
constexpr Type kEmpty = 21;

class Slot
{
public:
    void prepare (double rate) noexcept;
    void reset() noexcept;
    // One block; the outputs may be the inputs. Null inputs are silence.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // Called once per block by the owner, processed or not.
    void elapse (std::uint32_t frames) noexcept;
    void setClock (std::int64_t sampleClock) noexcept;
    void setTransport (double position, float tempo, bool playing) noexcept;
    void setTimeSignature (std::uint32_t numerator, std::uint32_t denominator) noexcept;
    // The effect holds material of its own that it may still play without input.
    bool remembers() const noexcept { return false; }
    // The effect's musical cycle: clock position in quarter notes, bar length in
    // quarter notes, cycle length in bars. False (outputs untouched) without one.
    bool cycleClock (double& position, double& barBeats, std::uint32_t& bars) const noexcept;
    // Asks for a change to an effect type; types above 20 are ignored and
    // asking for the requested type changes nothing.
    void requestType (Type type) noexcept
    {
        if (type <= 20)
            requested = type;
    }
    // The record for the effect playing, or for the one being switched in.
    void setParameters (const Parameters& p) noexcept { parameters = p; }

    interaction::View interaction {};  // for the next process; emptied by it
    Type current = 0;                  // the type playing now
    Type requested = 0;                // the type asked for last
    Parameters parameters {};          // the settings handed over last
    double sampleRate = 48000.0;
    double position = 0.0;
    float tempo = 120.0f;
    bool playing = false;
    bool transportKnown = false;
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 4;
    std::int64_t clock = 0;
    bool clockKnown = false;
    bool processedSinceElapse = false;
    double idleFrames = 0.0;
};
} // namespace qv::fx::timbre
