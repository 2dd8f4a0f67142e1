#include "fx/instrument/VelocityTone.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kPi = 3.14159265358979f;

inline float flush (float x) noexcept { return (x < 1e-20f && x > -1e-20f) ? 0.0f : x; }
} // namespace

void VelocityTone::process (float* left, float* right, std::uint32_t frames) noexcept
{
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float l = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float r = std::isfinite (right[i]) ? right[i] : 0.0f;
        const float mid = 0.5f * (l + r);
        const float d = mid - lastMid;
        lastMid = mid;
        power = flush (power + detectGlide * (mid * mid - power));
        slopePower = flush (slopePower + detectGlide * (d * d - slopePower));

        // Every 16th sample: the dominant frequency of a sine whose difference
        // has this power ratio, |2 sin(w / 2)|^2 = ratio.
        if ((counter + i + 1) % 16 == 0 && power > 1e-12f)
        {
            const float ratio = std::min (slopePower / power, 3.6f);
            float f = std::asin (std::sqrt (ratio) / 2.0f) * sampleRate / kPi;
            f = std::max (std::min (f, 9000.0f), 90.0f);
            coefTarget = 1.0f - std::exp (-kTwoPi * f / sampleRate);
        }

        coef += (coefTarget - coef) * coefGlide;
        gain += (gainTarget - gain) * gainGlide;
        lowL = flush (lowL + (l - lowL) * coef);
        lowR = flush (lowR + (r - lowR) * coef);
        left[i] = lowL + (l - lowL) * gain;
        right[i] = lowR + (r - lowR) * gain;
    }
    counter += frames;
    if (std::abs (gain - gainTarget) < 1e-5f)
        gain = gainTarget;
}
} // namespace engine
