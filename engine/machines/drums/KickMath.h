#pragma once

// Small arithmetic that the KICK (its panels and its own voices) and the MONO
// kick engine share. Plain functions of their arguments.

#include <cmath>

namespace engine
{
namespace kickmath
{
constexpr double kPi = 3.141592653589793;

inline float clamp01 (float x) noexcept
{
    return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
}

inline float smoothstep (float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}

// A value too small to hear becomes 0, so that filter states stay out of the
// denormals.
inline float flush (float x) noexcept
{
    return std::fabs (x) < 1e-20f ? 0.0f : x;
}

// The sine of 2 pi p (p in cycles) by a quarter-wave fold and the odd series to
// the ninth power.
inline float sin2pi (double p) noexcept
{
    double q = p - std::floor (p + 0.5);
    if (q > 0.25)
        q = 0.5 - q;
    else if (q < -0.25)
        q = -0.5 - q;
    const double y = 2.0 * kPi * q;
    const double y2 = y * y;
    return (float) (y * (1.0 - y2 / 6.0 * (1.0 - y2 / 20.0 * (1.0 - y2 / 42.0 * (1.0 - y2 / 72.0)))));
}
} // namespace kickmath
} // namespace engine
