#pragma once

// The description of one machine knob and the two ways a knob byte (0..127) is
// read through it: as the physical value that drives the sound, and as the text
// a screen shows. Descriptions are constant data owned by the machines; a
// ParamInfo owns nothing and is cheap to copy.

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine
{
enum class ParamUnit : std::uint8_t
{
    Count = 0,     // the raw byte
    Hertz = 1,
    Millis = 2,
    Seconds = 3,
    Decibels = 4,
    Semitones = 5,
    Percent = 6,
    Ratio = 7,
    Floored = 8,   // whole number, rounded down
    Rounded = 9    // whole number, halves away from zero
};

enum class ParamCurve : std::uint8_t
{
    Linear = 0,
    Exponential = 1, // geometric between two positive ends, linear otherwise
    Power = 2
};

// One break point of a knob: the physical value at a byte position.
struct ParamPoint
{
    std::uint8_t at = 0;
    float value = 0.0f;
};

// An aggregate so that machines can write their tables with designated
// initialisers, naming only what differs from these defaults.
struct ParamInfo
{
    const char* name = nullptr;
    const char* help = nullptr;
    ParamUnit unit = ParamUnit::Count;
    float min = 0.0f;
    float max = 0.0f;
    ParamCurve curve = ParamCurve::Exponential;
    float exponent = 1.0f;
    const ParamPoint* points = nullptr;       // replaces min, max and curve when set
    std::uint8_t pointCount = 0;
    const char* const* choices = nullptr;
    std::uint8_t choiceCount = 0;
    float step = 0.0f;                        // rounding step of the shown value; <= 0 none
    const char* zeroText = nullptr;           // shown for byte 0
    const char* fixedText = nullptr;          // shown for every byte
    const char* const* valueTexts = nullptr;  // 128 texts, one per byte
    std::uint8_t decimals = 0;                // decimals of the Ratio display
    const char* suffix = nullptr;             // unit text of the generic numeric display
};

namespace deep
{
// Shared break-point tables: (0, -24), (64, 0), (127, +24) semitones and
// (0, -100), (64, 0), (127, +100) percent.
extern const ParamPoint g_bipolarTwoOctaves[3];
extern const ParamPoint g_bipolarPercent[3];
} // namespace deep

namespace format
{
// Physical value of a knob byte; bytes above 127 count as 127.
float physical (const ParamInfo& info, std::uint8_t value);

// Display text of a knob byte (numeric forms are at most 31 characters).
std::string text (const ParamInfo& info, std::uint8_t value);

// Frequency text ("74.8 Hz", "1.00 kHz" ...), truncated to size as snprintf truncates.
void writeHertz (char* buffer, std::size_t size, float hz);
} // namespace format
} // namespace engine
