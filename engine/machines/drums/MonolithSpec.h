#pragma once

// The kick engine's sixteen spec knobs (each 0..1), their physical ranges, the
// conversion of a spec into the physical record the engine plays, and the
// built-in kick library of 41 presets in spec form. Everything here is pure and
// may be called from any thread.

#include <array>
#include <cstdint>

namespace engine
{
namespace monolith
{
enum class SpecKnob : std::uint8_t
{
    Tune = 0,
    Punch,
    PunchTime,
    Drop,
    DropTime,
    Attack,
    Hold,
    Decay,
    Shape,
    Length,
    Boom,
    Drive,
    Width,
    Click,
    ClickTone,
    ClickLength
};

constexpr unsigned kSpecKnobs = 16;
using Spec = std::array<float, kSpecKnobs>;

// One knob's physical range. curve: 0 linear, 1 exponential, 2 power (x^1.6).
struct Range
{
    const char* name;
    float min;
    float max;
    std::uint8_t curve;
};

// Values that only presets set.
struct Settings
{
    float emphasis = 0.9f;  // extra level of the first moments, tone-decay mode only
    float sweep = 0.0f;     // a third, slow downward sweep in Hz
    float sweepTime = 120.0f; // its time constant in ms
    float driveBias = -1.0f; // saturation asymmetry; negative: follows the Drive knob
};

// What the engine plays, in physical units.
struct Params
{
    float tune = 50.0f;       // Hz, where the body lands
    float punch = 0.0f;       // Hz added at the hit, decaying with punchTime
    float punchTime = 1.0f;   // ms
    float drop = 0.0f;        // Hz, decaying with dropTime
    float dropTime = 8.0f;    // ms
    float sweep = 0.0f;       // Hz, decaying with sweepTime
    float sweepTime = 120.0f; // ms
    float attack = 0.3f;      // ms
    float hold = 0.0f;        // ms
    float decay = 100.0f;     // ms
    float shape = 1.0f;       // exponent of the decay
    float length = 0.0f;      // ms, 0 unlimited
    float lengthFade = 15.0f; // ms
    float boom = 0.0f;        // dB below 150 Hz
    float drive = 0.0f;       // factor
    float driveBias = 0.0f;
    float click = -40.0f;     // dB
    float clickTone = 1500.0f; // Hz
    float clickLength = 1.5f; // ms
    float width = 0.0f;       // 0..1, above 1500 Hz
    float emphasis = 0.0f;    // factor
    bool toneDecay = false;
};

struct Preset
{
    const char* name;
    bool toneDecay;
    Settings settings;
    Spec spec;
    float trimDb; // level trim the caller applies to the hit's velocity
};

// Knob k's range; indices above 15 answer the last ("Click length").
const Range& range (SpecKnob knob) noexcept;
const Range& range (unsigned knob) noexcept;
const Range& toneDecayRange() noexcept;  // "Decay (tone)", 400 to 8000 ms
const Range& lengthFadeRange() noexcept; // "Length fade", 15 to 70 ms

// The physical value of a knob position (clamped to 0..1), and back.
float valueOf (const Range& range, float x) noexcept;
float knobOf (const Range& range, float value) noexcept;

// The highest punch a punch time allows: 600 Hz at 8 ms, more when shorter.
float punchCeiling (float punchTimeMs) noexcept;

unsigned presetCount() noexcept;  // 41
unsigned libraryCount() noexcept; // 10: the short library at the front
const Preset& preset (unsigned index) noexcept; // index limited to 40

Params paramsOfSpec (const Spec& spec, bool toneDecay, const Settings& settings) noexcept;
} // namespace monolith
} // namespace engine
