#pragma once

// Small helpers shared by the master stages' sources.

#include <algorithm>
#include <cmath>

namespace qv::fx::master::detail
{
// A value that is not finite counts as 0.
inline float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
inline double finite (double x) noexcept { return std::isfinite (x) ? x : 0.0; }

// The rate a master stage runs at: at least 8 kHz, 48 kHz when not finite.
inline double safeRate (double rate) noexcept { return std::isfinite (rate) ? std::max (rate, 8000.0) : 48000.0; }

// One-pole coefficient for a time constant of seconds at rate fs.
inline double onePole (double seconds, double fs) noexcept { return 1.0 - std::exp (-1.0 / (seconds * fs)); }

// Recursive states under 1e-20 are stored as 0, so silence leaves no denormals.
inline float flush (float x) noexcept { return (x < 1e-20f && x > -1e-20f) ? 0.0f : x; }
inline double flush (double x) noexcept { return (x < 1e-20 && x > -1e-20) ? 0.0 : x; }

inline float smoothstep (float t) noexcept { return (3.0f - 2.0f * t) * t * t; }

inline float dbToGain (float db) noexcept { return std::pow (10.0f, db / 20.0f); }

// Moves x toward target by step without overshoot.
inline void stepToward (float& x, float target, float step) noexcept
{
    if (x < target)
        x = std::min (x + step, target);
    else if (x > target)
        x = std::max (x - step, target);
}
} // namespace qv::fx::master::detail
