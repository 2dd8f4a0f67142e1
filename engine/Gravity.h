#pragma once

// Gravity pulls note times towards (or pushes them away from) a swung grid,
// more for soft notes than for loud ones as its velocity response says. Its
// scatter is a fixed hash of the track, the step and the iteration.

#include <cstdint>

namespace engine
{
namespace gravity
{
// Filled by the gravity performance effect before each block.
struct State
{
    std::uint8_t on = 0;
    float m0 = 0.5f;  // pull strength
    float m1 = 0.0f;  // push strength
    float m2 = 0.55f; // grid
    float m3 = 0.0f;  // swing
    float m4 = 0.5f;  // velocity response
    float m5 = 0.1f;  // scatter
    float m6 = 0.5f;  // feel
    float m7 = 0.0f;  // damping
    float energy = 0.0f; // the global energy
};

// Grid spacings in steps: 4, 2, 4/3, 1, 2/3, 0.5.
extern const double gridSpacing[6];

// The displacement in steps of a note at `position` (in steps) with weight
// 0..1 (how firmly it stays where it is); 0 while gravity is off.
double displace (const State& state, double position, float weight, std::uint32_t track, std::uint32_t step,
                 std::uint32_t iteration) noexcept;
} // namespace gravity
} // namespace engine
