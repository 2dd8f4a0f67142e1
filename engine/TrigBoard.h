#pragma once

// The newest trig, note-trig and gate positions of a shell's eight tracks, in
// beats of each track's clock. Every track writes its own entry and its
// movements may read any entry. While the shell renders a block from its
// collected trigs, two block histories (all trigs and hits; note trigs) hold
// each track's entry as it stood before the block and the block's positions.

#include <array>
#include <cstdint>

namespace engine
{
struct TrigBoard
{
    static constexpr unsigned kTracks = 8;
    static constexpr unsigned kHistory = 16;

    struct History
    {
        std::array<double, kTracks> beforeAt {};
        std::array<std::uint8_t, kTracks> beforeMarked {};
        std::array<std::array<double, kHistory>, kTracks> times {}; // ascending
        std::array<std::uint8_t, kTracks> count {};
    };

    std::array<double, kTracks> trigAt {};
    std::array<std::uint8_t, kTracks> trigMarked {};
    std::array<double, kTracks> noteTrigAt {};
    std::array<std::uint8_t, kTracks> noteTrigMarked {};
    std::array<double, kTracks> gateFrom {};
    std::array<float, kTracks> gateBeats { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f }; // -1 while open
    std::uint8_t historyOn = 0;
    std::array<History, 2> history {}; // 0: all trigs and hits; 1: note trigs
};
} // namespace engine
