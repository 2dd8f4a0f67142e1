#pragma once

// The fast (audio-rate or tempo-locked) LFO rate held in one float: free in
// hertz (0 to below 0.5), synced to a tempo division (0.5 to 1) or a ratio to
// the played note's frequency (2 and above, 2 + code / 65535). Conversions
// between the three modes, the ratio dial with its detents, and the LFO length
// a rate implies. Pure functions, callable from any thread.

#include <array>
#include <cstdint>

namespace engine::fastrate
{
enum class Mode : std::uint8_t
{
    free = 0,
    synced = 1,
    ratio = 2
};

// The simple ratios of the note-ratio form, 1/16 to 8/3, with their names.
struct Ratio
{
    const char* name;
    float ratio;
};
extern const Ratio g_simple[9];
// Where each simple ratio sits on the ratio dial.
extern const std::array<float, 9> g_simplePositions;

// Ratio codes 61440 to 61448.
constexpr std::uint32_t kFirstSimpleCode = 61440;
constexpr std::uint32_t kLastSimpleCode = 61448;
extern const std::array<std::uint16_t, 23> g_detentThousandths;

Mode modeOf (float rate) noexcept;

// Free: 2000 Hz at 0, 4 Hz at 0.5.
double freeHz (float rate) noexcept;
// The synced division index (0..21) of a rate of 0.5 and above.
unsigned divisionOf (float rate) noexcept;
// The ratio code of a rate of 2 and above, limited to the codes that exist.
std::uint32_t codeOf (float rate) noexcept;
// The ratio a code stands for.
double ratioOfCode (std::uint32_t code) noexcept;
float rateOfCode (std::uint32_t code) noexcept;

// The frequency a rate runs at.
double frequency (float rate, float noteHz, float tempo, float beatsPerBar) noexcept;

// Where a ratio sits on the dial: 0 for x8, 1 for x0.05.
double dialPosition (double ratio) noexcept;

float inMode (float rate, Mode mode, float noteHz, float tempo, float beatsPerBar) noexcept;
std::uint32_t simpleBetween (double from, double to) noexcept;
// The ratio rate at a dial position (detents within the radius win).
float rateAtPosition (double position, double radius) noexcept;
float turned (float rate, float delta, bool fine) noexcept;

// The LFO length index (0..7) a rate implies: from the synced division's bars,
// 7 for a ratio, 0 for a free rate.
std::uint8_t lengthFor (float rate) noexcept;
} // namespace engine::fastrate
