#pragma once

#include <array>
#include <cstdint>

namespace engine::sound
{
// Four hashed "wander" values for steering a sound: each lane is in -1..-0.35 or
// 0.35..1, so every lane always moves noticeably one way or the other. The same
// keys always give the same values.
std::array<float, 4> wanderFor (std::uint32_t k1, std::uint32_t k2, std::uint64_t k3) noexcept;
} // namespace engine::sound
