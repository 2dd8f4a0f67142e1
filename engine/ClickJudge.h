#pragma once

// The verdict on a suspected click found by the output watch: 0 and 1 are
// clicks (1: a sound cut off to silence), 2 and 3 are music (2: an onset, 3:
// busy material around it). Pure arithmetic on the samples given.

#include <cstdint>

namespace engine::clickjudge
{
// left and right hold n samples (right may be null); the click sits at `at`
// with the detector's curvature at that moment.
std::uint8_t judge (const float* left, const float* right, std::uint32_t n, std::uint32_t at, float curvature) noexcept;
} // namespace engine::clickjudge
