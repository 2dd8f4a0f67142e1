#pragma once

// The 24 and 48 dB per octave Butterworth high-pass of the finish stage's
// steeper high-pass slopes, as cascaded state-variable sections.

#include "fx/finish/Svf.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::fx::finish
{
enum class HighPassSlope : std::uint8_t
{
    DB12 = 0,
    DB24 = 1,
    DB48 = 2,
};

// "12 DB", "24 DB", "48 DB"; "" for other values.
std::string_view nameOf (HighPassSlope slope) noexcept;

// Pole Qs of Butterworth filters of order 4 and 8, lowest first.
inline constexpr std::array<float, 2> g_fourth { 0.5411961f, 1.3065629f };
inline constexpr std::array<float, 4> g_eighth { 0.5097956f, 0.6013449f, 0.8999762f, 2.5629156f };

class SteepPass
{
public:
    void prepare (double sampleRate) noexcept;
    void clear() noexcept;
    void set (float cornerHz, HighPassSlope slope) noexcept;
    void tick (float& left, float& right) noexcept;

    // The analogue prototype's response for drawing, dB.
    static float responseDb (HighPassSlope slope, float cornerHz, float hz) noexcept;

    // 0 to 3 filter the left channel, 4 to 7 the right.
    std::array<Svf, 8> sections {};
    std::uint32_t sectionCount = 2;
};
} // namespace qv::fx::finish
