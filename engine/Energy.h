#pragma once

// How the global energy and colour controls move a knob, derived from the knob's
// name, and which of the track's sound offsets (tone, length, dirt, transient) a
// knob follows. Names are matched whole, with small letters a..z taken as
// capitals; nothing here keeps state.

#include <cstdint>
#include <initializer_list>

namespace engine
{
namespace energy
{
// How one knob leans with energy or colour. A lean whose low and high are both
// 0 counts as no lean. Curves: 0 linear, 1 square, 2 inverted square,
// 3 smoothstep, 4 exponential, 5 only in the outer half.
struct Lean
{
    float low = 0.0f;          // signed move (fraction of the 0..1 range) at the low end
    float high = 0.0f;         // signed move at the high end
    std::uint8_t lowCurve = 0;
    std::uint8_t highCurve = 0;
    float floor = 0.0f;        // lowest value a negative move reaches
    float ceiling = 1.0f;      // highest value a positive move reaches
    std::uint8_t feedback = 0; // a feedback knob
    std::uint8_t keepZero = 0; // a knob standing at 0 is left there

    bool none() const noexcept { return low == 0.0f && high == 0.0f; }
};

// How energy acts on a track's pattern. mode 1 or 3: low energy thins the steps;
// 2 or 3: the trig conditions see the energy; any non-zero mode leans velocities
// by metrical weight and adds rolls. The defaults are those of a track without a
// machine.
struct SequencerLean
{
    std::uint8_t mode = 3;
    float thinning = 0.6f;
    float chanceLean = 0.5f;
    float metricLean = 0.25f;
    float roll = 0.0f;
};

// Energy lean of a knob name; isTime for knobs in milliseconds or seconds,
// isChoice for choice knobs.
Lean leanByName (const char* name, bool isTime, bool isChoice);

// Colour lean of a knob name.
Lean colorLeanByName (const char* name, bool isTime, bool isChoice);

// The per-machine exceptions to the name rule: true with the lean of the first
// row for this machine name, panel and knob name (a row with 0 and 0 switches
// the name rule off for that knob).
bool overrideLean (const char* machineName, unsigned panel, const char* knobName, Lean& lean);

// True when the name equals the word (letters taken as capitals); false for a null name.
bool is (const char* name, const char* word) noexcept;

// True when the name equals one of the words.
bool among (const char* name, std::initializer_list<const char*> words) noexcept;
} // namespace energy

namespace sound
{
// Sound kinds a knob can follow; -1 none.
enum : std::int8_t
{
    kindNone = -1,
    kindTone = 0,
    kindLength = 1,
    kindDirt = 2,
    kindTransient = 3
};

// Sound kind of a knob name: 0 tone, 1 length, 2 dirt, 3 transient, -1 none.
std::int8_t kindByName (const char* name, bool isTime);
} // namespace sound
} // namespace engine
