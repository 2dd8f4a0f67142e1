#pragma once

// The amplitude shape and the slow pitch glide of one kick hit, shared by the
// KICK's own voices, its engine slots and the MONO kick engine. A shape is a
// rise from a start level up to full, then, after a hold, a fall to a tail level
// that is held (or, without a tail, a fall that goes on to silence). Both are
// plain records filled once per hit and read on the audio thread.

#include <cstdint>

namespace engine
{
namespace kickdecay
{
struct Shape
{
    bool on = false;            // false: the shape leaves the hit alone
    bool noTail = false;        // the fall goes on below the tail towards silence
    std::uint32_t fallStart = 0; // sample at which the fall begins
    float fallLength = 1.0f;    // samples (at least 8 when a fall is set)
    float fallSmooth = 0.25f;   // share of the fall rounded at each end (at most 0.25)
    float tail = 0.0f;          // dB at the end of the fall (-60 without a tail)
    float tailGain = 1.0f;      // linear gain held after the fall (0 without a tail)
    std::uint32_t riseStart = 0; // sample at which the rise begins
    float riseLength = 0.0f;    // samples; 0 means no rise
    float riseSmooth = 0.25f;   // share at the end of the rise that is rounded (at most 0.25)
    float start = -12.0f;       // dB from which the rise starts
    std::uint32_t delay = 0;    // the body starts this many samples after the trigger
};

// The pitch glide of one hit: the change as a natural-log frequency ratio
// (semitones x ln 2 / 12) and its length in samples. No glide is 0 over 1 sample.
struct Glide
{
    float ratio = 0.0f;
    float length = 1.0f;
};

constexpr float kLnSemitone = 0.057762265f; // ln 2 / 12
constexpr float kLnDecibel = 0.115129255f;  // ln 10 / 20

// The shape's linear gain at sample n since the trigger: 1 while off, the rise
// from the start level to 0 dB (its last part rounded by a half-sine), 1 until
// the fall starts, then the fall to the tail with rounded corners and the tail
// held (or the fall continued without a tail), 0 at or below -120 dB.
float gainAt (const Shape& shape, std::uint32_t n) noexcept;
} // namespace kickdecay
} // namespace engine
