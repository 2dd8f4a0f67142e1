#pragma once

// The motion pad's host, one per graph: the pad's eight layers, each a
// recorded movement over the tracks that the pad can mute and bring back. The
// processor and the graph state reader and writer take its mutex around every
// use; the audio thread does not touch it.

#include <array>
#include <cstdint>
#include <mutex>

namespace engine::motionpad
{
constexpr unsigned kLayers = 8;

struct Layer
{
    std::uint8_t state = 0;       // 1: the layer holds a recording
    std::uint8_t tracks = 255;    // the tracks it moves, bit t; all at first
    std::uint8_t muted = 0;
    std::uint64_t mutedAt = 0;    // the processor's sample clock when muted or unmuted
    std::uint16_t steps = 16;     // length of the recording in steps
    std::uint8_t speed = 1;
    std::uint16_t mask = 4095;    // the recorded lanes, bit per lane
};

class Host
{
public:
    // Mutes or unmutes a layer at a clock; other layers are ignored. Caller holds `mutex`.
    void setMuted (unsigned layer, bool mute, std::uint64_t clock) noexcept
    {
        if (layer >= kLayers)
            return;
        layers[layer].muted = mute ? 1 : 0;
        layers[layer].mutedAt = clock;
    }

    std::mutex mutex;
    std::array<Layer, kLayers> layers {};
};
} // namespace engine::motionpad
