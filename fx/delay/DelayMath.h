#pragma once

// Small numeric helpers shared by the delay stage's catalogue, maps and engine.

#include <cmath>

namespace qv::fx::delay
{
// v limited to [0, 1]; a NaN reads as 0.
inline float clamp01 (float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
inline double clamp01 (double v) noexcept { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

inline float clampTo (float v, float lo, float hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }
inline double clampTo (double v, double lo, double hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }

// States that fall under 1e-20 in magnitude are stored as 0.
inline float flush (float x) noexcept { return (x < 1e-20f && x > -1e-20f) ? 0.0f : x; }
inline double flush (double x) noexcept { return (x < 1e-20 && x > -1e-20) ? 0.0 : x; }

// A sample that is not finite counts as silence.
inline float finiteOr0 (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// The Pade form of tanh on x limited to +-4.97.
inline float tanhP (float x) noexcept
{
    x = clampTo (x, -4.97f, 4.97f);
    const float x2 = x * x;
    return x * (((x2 + 378.0f) * x2 + 17325.0f) * x2 + 135135.0f)
           / (((28.0f * x2 + 3150.0f) * x2 + 62370.0f) * x2 + 135135.0f);
}

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr float kPiF = 3.14159265358979323846f;
} // namespace qv::fx::delay
