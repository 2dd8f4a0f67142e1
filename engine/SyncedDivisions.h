#pragma once

#include <array>
#include <cstdint>

namespace engine::movement
{
// The cycle lengths a synced movement can take, in 96ths of a bar: from 1/24 of a
// bar up to 32 bars.
inline constexpr std::array<std::uint16_t, 22> g_syncedNinetySixths {
    4, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 72, 96, 192, 288, 384, 576, 768, 1152, 1536, 2304, 3072
};
} // namespace engine::movement
