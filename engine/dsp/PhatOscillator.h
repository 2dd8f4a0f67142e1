#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

// Band-limited shapes of the fat oscillator. Phase runs 0..1, dt is the phase
// increment per sample; the corrections are polynomial residuals that only act
// within dt (or 2 dt) of a corner or an edge, so away from them every shape is
// its plain naive form.
namespace engine::phat
{
namespace detail
{
inline float fracOf (float v) noexcept { return v - std::floor (v); }

// Residual of a rising step of 2 at phase 0, seen at phase x (0..1).
inline float stepResidual (float x, float dt) noexcept
{
    if (dt > 0.25f)
    {
        // Two-sided polynomial over one dt each side.
        if (x < dt)
        {
            const float t = x / dt;
            return 2.0f * t - t * t - 1.0f;
        }
        if (x > 1.0f - dt)
        {
            const float t = (x - 1.0f) / dt;
            return t * t + 2.0f * t + 1.0f;
        }
        return 0.0f;
    }
    // Integrated cubic B-spline over two dt each side: smoother, less aliasing.
    const float y = x < 0.5f ? x : x - 1.0f;
    const float d = std::abs (y) / dt;
    if (d >= 2.0f)
        return 0.0f;
    float p;
    if (d >= 1.0f)
    {
        const float e = 2.0f - d;
        p = e * e * e * e / 24.0f;
    }
    else
    {
        const float d2 = d * d;
        p = (-0.75f * d2 * d2 + 2.0f * d2 * d - 4.0f * d + 2.75f) / 6.0f + 1.0f / 24.0f;
    }
    return y < 0.0f ? 2.0f * p : -2.0f * p;
}

inline float cornerResidual (float b, float dt) noexcept
{
    if (b >= 0.0f && b < dt)
    {
        const float t = 1.0f - b / dt;
        return dt * t * t * t / 6.0f;
    }
    if (b < 0.0f && b > -dt)
    {
        const float t = 1.0f + b / dt;
        return dt * t * t * t / 6.0f;
    }
    return 0.0f;
}
} // namespace detail

// Zero-mean pulse of width w: +1 - (2w - 1) before w, -1 - (2w - 1) after.
inline float pulse (float phase, float dt, float w) noexcept
{
    const float naive = (phase < w ? 1.0f : -1.0f) - (2.0f * w - 1.0f);
    const float fall = detail::fracOf (phase - w + 1.0f);
    return naive + detail::stepResidual (phase, dt) - detail::stepResidual (fall, dt);
}

// Shape 0 sine, 1 triangle, 2 falling saw, 3 square (0.75 x pulse of width 0.5),
// 4 narrow pulse (width 0.12, gain 1.05), blended linearly in between.
inline float shape (float phase, float dt, float s) noexcept
{
    // Sine by a folded Taylor series: amplitude 1 within a few millionths.
    float j = phase - std::floor (phase + 0.5f);
    if (j > 0.25f)
        j = 0.5f - j;
    else if (j < -0.25f)
        j = -0.5f - j;
    const float l = 2.0f * std::numbers::pi_v<float> * j;
    const float l2 = l * l;
    const float sine = l * (1.0f - l2 / 6.0f * (1.0f - l2 / 20.0f * (1.0f - l2 / 42.0f * (1.0f - l2 / 72.0f))));
    if (s <= 0.0f)
        return sine;

    // Triangle in phase with the sine (1 at phase 0.25), corners rounded.
    const float a = detail::fracOf (phase + 0.25f);
    const float b = a > 0.5f ? a - 1.0f : a;
    const float aHalf = a - 0.5f;
    const float triangle = 1.0f - 4.0f * std::abs (aHalf)
                           + 8.0f * (detail::cornerResidual (b, dt) - detail::cornerResidual (aHalf, dt));
    if (s <= 1.0f)
        return sine + s * (triangle - sine);

    const float saw = 1.0f - 2.0f * phase + detail::stepResidual (phase, dt);
    if (s <= 2.0f)
        return triangle + (s - 1.0f) * (saw - triangle);
    if (s <= 3.0f)
        return saw + (s - 2.0f) * (0.75f * pulse (phase, dt, 0.5f) - saw);

    const float w = std::min (s - 3.0f, 1.0f);
    return (0.75f + 0.3f * w) * pulse (phase, dt, 0.5f - 0.38f * w);
}
} // namespace engine::phat
