#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::softclip
{
// Which curve shapes the signal above the knee; values other than 1, 2 and 3
// select the rational curve.
enum class Curve : std::uint8_t
{
    rational = 0,   // tanh-like, flat from 3 knee-widths above the knee
    gentle = 1,     // t / (1 + |t|)
    asymmetric = 2, // the rational curve with a built-in bias of 0.3
    firm = 3,       // t / (1 + t^4)^(1/4)
};

namespace detail
{
inline float curve (Curve kind, float v, float knee) noexcept
{
    const float a = std::abs (v);
    if (a <= knee)
        return v;
    const float sign = v < 0.0f ? -1.0f : 1.0f;
    // With the knee at 1 nothing is left above it: the curve holds at 1 (the
    // limit of the shapes below), instead of dividing by zero.
    if (knee >= 1.0f)
        return sign * knee;
    // Every curve has reached 1 long before t = 1e18; the cap keeps huge inputs
    // (t overflowing to infinity) from turning into inf / inf.
    const float t = std::min ((a - knee) / (1.0f - knee), 1e18f);
    float g;
    switch (static_cast<std::uint8_t> (kind))
    {
        case 1: g = t / (1.0f + t); break;
        case 3:
        {
            // Same curve, written so that t^4 cannot overflow for large t.
            const float q = t <= 1.0f ? 1.0f + t * t * t * t : 1.0f + 1.0f / (t * t * t * t);
            g = t <= 1.0f ? t / std::sqrt (std::sqrt (q)) : 1.0f / std::sqrt (std::sqrt (q));
            break;
        }
        default: g = t >= 3.0f ? 1.0f : t * (t * t + 27.0f) / (9.0f * t * t + 27.0f); break;
    }
    return sign * ((1.0f - knee) * g + knee);
}
} // namespace detail

// Soft clip of x: untouched up to the knee (0..1), shaped above it, optionally
// biased (0 still maps to 0), and finally eased into a ceiling so the output
// approaches 1 and never exceeds it.
inline float transfer (Curve kind, float x, float knee, float bias) noexcept
{
    const float k = std::clamp (knee, 0.0f, 1.0f);
    const float w = static_cast<std::uint8_t> (kind) == 2 ? bias + 0.3f : bias;
    float y = w != 0.0f ? detail::curve (kind, x + w, k) - detail::curve (kind, w, k) : detail::curve (kind, x, k);
    const float a = std::abs (y);
    if (a > 0.75f)
    {
        const float e = a - 0.75f;
        y = (y < 0.0f ? -1.0f : 1.0f) * (0.75f + 0.25f * e / (e + 0.25f));
    }
    return y;
}
} // namespace engine::softclip
