#pragma once

// Small helpers shared by the finish modules' sources (not a public header).

#include "fx/finish/Svf.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish::detail
{
// A value that is not finite counts as 0.
inline float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
inline float clamp01 (float x) noexcept { return std::clamp (finite (x), 0.0f, 1.0f); }

// A sample rate we can run at: not finite or under 1 kHz is taken as the nearest
// sensible value.
inline float safeRate (double rate) noexcept
{
    if (! std::isfinite (rate))
        return 48000.0f;
    return static_cast<float> (std::clamp (rate, 1000.0, 1536000.0));
}

// One-pole coefficient for a time constant T seconds at rate fs; 1 when the
// time constant is shorter than a millionth of a sample.
inline float onePole (double seconds, double fs) noexcept
{
    const double tf = seconds * fs;
    return static_cast<float> (1.0 - std::exp (tf > 1e-6 ? -1.0 / tf : -1e6));
}

// x follows t: attack coefficient A when t is under x, else the release R.
inline void follow (float& x, float t, float A, float R) noexcept
{
    x = flushDenormal (x + (t - x) * (t < x ? A : R));
}
} // namespace qv::fx::finish::detail
