#include "engine/dsp/NoiseTint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::wavetable
{
void NoiseTint::set (float tint, float tilt, float sampleRate) noexcept
{
    const double sr = std::max (static_cast<double> (sampleRate), 1.0);
    constexpr double pi = std::numbers::pi;

    flat = tint <= 0.0f;
    const double r = tint < 0.0f ? 1.0 : std::exp2 (2.0 * std::min (static_cast<double> (tint), 1.0));
    const double top = 0.45 * sr;
    double pole = 20.0;
    for (int k = 0; k < 5; ++k, pole *= 4.0)
    {
        const double p = std::min (pole, top);
        const double z = std::min (std::max (r * pole, 20.0), top);
        const double gp = std::tan (pi * p / sr);
        const double gz = std::tan (pi * z / sr);
        b0[k] = static_cast<float> ((1.0 + 1.0 / gz) * gp / (1.0 + gp));
        b1[k] = static_cast<float> ((1.0 - 1.0 / gz) * gp / (1.0 + gp));
        a1[k] = static_cast<float> ((gp - 1.0) / (gp + 1.0));
    }

    splitCoeff = static_cast<float> (1.0 - std::exp (-2.0 * pi * 1200.0 / sr));
    dcCoeff = static_cast<float> (1.0 - std::exp (-2.0 * pi * 25.0 / sr));

    const double t = std::clamp (static_cast<double> (tilt), -1.0, 1.0);
    lowGain = static_cast<float> (std::pow (10.0, -9.0 * t / 20.0));
    highGain = static_cast<float> (std::pow (10.0, 9.0 * t / 20.0));
}
} // namespace engine::wavetable
