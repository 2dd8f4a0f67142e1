#include "engine/machines/drums/KickDecay.h"

#include <cmath>

namespace engine
{
namespace kickdecay
{
namespace
{
constexpr float kPi = 3.14159265358979f;
}

float gainAt (const Shape& shape, std::uint32_t n) noexcept
{
    if (! shape.on)
        return 1.0f;

    const float at = (float) n;
    if (shape.riseLength > 0.0f && at < (float) shape.riseStart + shape.riseLength)
    {
        float r = n > shape.riseStart ? (float) (n - shape.riseStart) / shape.riseLength : 0.0f;
        const float w = shape.riseSmooth;
        const float a = 1.0f - w * 0.5f;
        // The landing is a half-sine: the climb's slope falls to zero at full level.
        if (w > 0.0f && r > 1.0f - w)
            r = a - 0.5f * (1.0f - r - (w / kPi) * std::sin (kPi * (1.0f - r) / w));
        return std::exp (shape.start * (1.0f - r / a) * kLnDecibel);
    }

    if (n > shape.fallStart && (shape.noTail || shape.tail != 0.0f))
    {
        const float w = (float) (n - shape.fallStart) / (shape.fallLength > 0.0f ? shape.fallLength : 1.0f);
        if (! shape.noTail && w >= 1.0f)
            return shape.tailGain;

        const float a = shape.fallSmooth;
        float c;
        if (a > 0.0f && w < a)
            c = (w - (a / kPi) * std::sin (kPi * w / a)) * 0.5f;
        else if (shape.noTail || w <= 1.0f - a)
            c = w - a * 0.5f;
        else
            c = 1.0f - a - 0.5f * (1.0f - w - (a / kPi) * std::sin (kPi * (1.0f - w) / a));

        const float db = shape.tail * c / (1.0f - a);
        if (db <= -120.0f)
            return 0.0f;
        return std::exp (db * kLnDecibel);
    }
    return 1.0f;
}
} // namespace kickdecay
} // namespace engine
