#pragma once

// The harmony that the drone and live effects follow: a scale set, a root and
// the current notes of the eight tracks.

#include <array>
#include <cstdint>

namespace qv::fx::drone
{
struct Harmony
{
    std::uint16_t scale = 0x0FFF; // one bit per pitch class, bit 0 = C; all twelve by default
    std::int32_t root = 0;        // root pitch class
    // Four note numbers per track; the high bit set means no note.
    std::array<std::array<std::uint8_t, 4>, 8> notes = filledNotes();

    static constexpr std::array<std::array<std::uint8_t, 4>, 8> filledNotes() noexcept
    {
        std::array<std::array<std::uint8_t, 4>, 8> n {};
        for (auto& track : n)
            track = { 0xFF, 0xFF, 0xFF, 0xFF };
        return n;
    }
};
} // namespace qv::fx::drone
