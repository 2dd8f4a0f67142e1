#include "engine/dsp/PremiumFilter.h"

#include <algorithm>
#include <numbers>

namespace engine::deep
{
PremiumFilter::Character PremiumFilter::characterOf (FilterMode m) noexcept
{
    switch (m)
    {
        case FilterMode::lpg: return { 1.0f, 0.12f, 0.35f };
        case FilterMode::hybrid: return { 0.5f, 1.0f, 1.0f };
        case FilterMode::lp2: return { 0.0f, 0.0f, 0.9f };
        default: return { 0.0f, 1.0f, 1.0f };
    }
}

PremiumFilter::PremiumFilter() noexcept = default;

void PremiumFilter::setSampleRate (float rate) noexcept
{
    sampleRate = std::max (rate, 8000.0f);
    reset();
}

void PremiumFilter::reset() noexcept
{
    s.fill (0.0f);
    follower = 0.0f;
    primed = false;
    rampLeft = 0;
    increment.fill (0.0f);
}

void PremiumFilter::setMode (FilterMode m, bool immediate) noexcept
{
    mode = m;
    target = characterOf (m);
    if (immediate)
        current = target;
}

void PremiumFilter::tick (const Controls& c, unsigned n) noexcept
{
    if (n == 0)
        n = 1;
    const float t = static_cast<float> (n) / sampleRate;

    const float r = std::exp (-t / 0.01f);
    current.gate = target.gate + r * (current.gate - target.gate);
    current.poles = target.poles + r * (current.poles - target.poles);
    current.resonance = target.resonance + r * (current.resonance - target.resonance);

    const float env = std::clamp (c.envelope, 0.0f, 1.0f);
    const float tau = follower < env ? 0.0015f : 0.012f + 0.07f * (1.0f - follower);
    follower = env + (follower - env) * std::exp (-t / tau);

    const float octaves = std::log2 (std::max (c.cutoff, 16.0f)) + c.envDepth * env + c.offset
                          + current.gate * (2.5f - 6.0f * (1.0f - std::pow (follower, 0.7f)));
    const float ceiling = std::min (0.42f * sampleRate, 20000.0f);
    const float cutoff = std::clamp (std::exp2 (octaves), 16.0f, ceiling);
    const float g = std::tan (std::numbers::pi_v<float> * cutoff / sampleRate);

    const float res = std::clamp (c.resonance, 0.0f, 1.0f);
    const float top = std::clamp ((res - 0.88f) / 0.12f, 0.0f, 1.0f);
    const float k = (3.7f * std::pow (res, 1.15f) + 0.55f * top * top * (3.0f - 2.0f * top)) * current.resonance;

    const float drive = std::clamp (c.drive, 0.0f, 1.0f);
    const float inputGain = 1.0f + 7.0f * drive * drive;
    const float outputGain = std::pow (inputGain, -0.62f);
    saturation = 0.04f + 0.22f * drive;
    const float compensation = 1.0f + 0.62f * k;

    const float gateLevel = env + (follower - env) * current.gate;

    goal[cG] = g;
    goal[cK] = k;
    goal[cInputGain] = inputGain;
    goal[cCompensation] = compensation;
    goal[cOutputGain] = outputGain;
    goal[cPoles] = current.poles;
    goal[cGateLevel] = gateLevel;
    goal[cFollowerTarget] = env;

    if (! primed)
    {
        value = goal;
        increment.fill (0.0f);
        rampLeft = 0;
        primed = true;
        return;
    }

    const float perSample = 1.0f / static_cast<float> (n);
    for (int i = 0; i < numControls; ++i)
        increment[i] = (goal[i] - value[i]) * perSample;
    rampLeft = n;
}
} // namespace engine::deep
