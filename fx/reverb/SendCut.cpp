#include "fx/reverb/SendCut.h"

#include "fx/reverb/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::sendcut
{
namespace
{
constexpr float kDamping0 = 1.8477591f;
constexpr float kDamping1 = 0.76536685f;

inline float flush (float x) noexcept { return (x < 1e-20f && x > -1e-20f) ? 0.0f : x; }
} // namespace

void Filter::prepare (double rate) noexcept
{
    sampleRate = static_cast<float> (rate);
    upStep = static_cast<float> (1.0 / (0.004 * rate));
    downStep = static_cast<float> (1.0 / (0.02 * rate));
    glide = static_cast<float> (1.0 - std::exp (-1.0 / (0.015 * rate)));
    settle();
}

void Filter::settle() noexcept
{
    mix = on ? 1.0f : 0.0f;
    g = target;
    state.fill (0.0f);
    coefficients();
}

void Filter::coefficients() noexcept
{
    a[0] = 1.0f / ((kDamping0 + g) * g + 1.0f);
    a[1] = 1.0f / ((kDamping1 + g) * g + 1.0f);
    ga[0] = g * a[0];
    ga[1] = g * a[1];
}

void Filter::set (float lowCut) noexcept
{
    const float hz = reverb::lowCutHz (lowCut);
    if (hz <= 0.0f)
    {
        on = false;
        return;
    }
    const float f = std::min (hz, 0.45f * sampleRate);
    target = std::tan (std::max (f, 5.0f) * 3.14159265f / sampleRate);
    if (! on && mix <= 0.0f)
    {
        g = target;
        state.fill (0.0f);
        coefficients();
    }
    on = true;
}

bool Filter::process (const float* inL, const float* inR, float* outL, float* outR, unsigned frames) noexcept
{
    if (! on && mix <= 0.0f)
        return false;
    const float* in[2] = { inL, inR };
    float* out[2] = { outL, outR };
    for (unsigned i = 0; i < frames; ++i)
    {
        mix = on ? std::min (mix + upStep, 1.0f) : std::max (mix - downStep, 0.0f);
        if (g != target)
        {
            g += (target - g) * glide;
            if (std::abs (target - g) <= target * 0.000001f)
                g = target;
            coefficients();
        }
        const float blend = mix * mix * (3.0f - 2.0f * mix);
        for (unsigned c = 0; c < 2; ++c)
        {
            const float x = in[c][i];
            float* s = state.data() + 4 * c;
            float high = x;
            for (unsigned k = 0; k < 2; ++k)
            {
                const float damping = k == 0 ? kDamping0 : kDamping1;
                const float band = a[k] * s[2 * k] + (high - s[2 * k + 1]) * ga[k];
                const float low = s[2 * k + 1] + g * band;
                const float h = high - damping * band - low;
                s[2 * k] = flush (2.0f * band - s[2 * k]);
                s[2 * k + 1] = flush (2.0f * low - s[2 * k + 1]);
                high = h;
            }
            out[c][i] = x + (high - x) * blend;
        }
    }
    return true;
}
} // namespace qv::fx::sendcut
