#include "fx/finish/BandTools.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
float smoothstep (float c) noexcept { return c * c * (3.0f - 2.0f * c); }
} // namespace

std::string_view nameOf (BandMode mode) noexcept
{
    switch (mode)
    {
        case BandMode::STEREO: return "STEREO";
        case BandMode::MID: return "MID";
        case BandMode::SIDE: return "SIDE";
    }
    return "";
}

BandTools::Weights BandTools::weightsOf (BandMode m) noexcept
{
    switch (m)
    {
        case BandMode::STEREO: return { 1.0f, 0.0f };
        case BandMode::MID: return { 0.5f, 0.5f };
        default: return { 0.5f, -0.5f };
    }
}

void BandTools::Glide::step() noexcept
{
    value = target + (value - target) * coefficient;
    if (std::abs (value - target) <= 1e-5f)
        value = target;
}

void BandTools::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    // The glides step once per 8-sample control block.
    saturationGlide.coefficient = std::exp (-1.0f / (0.020f * sampleRate / 8.0f));
    frequencyGlide.coefficient = qGlide.coefficient = std::exp (-1.0f / (0.012f * sampleRate / 8.0f));
    crossfadeStep = 1.0f / (0.04f * sampleRate);
    reset();
}

void BandTools::clearStates() noexcept
{
    regionState = {};
    for (auto& o : oversamplers)
        o.reset();
    previousInput = {};
}

void BandTools::reset() noexcept
{
    started = active = false;
    mode = controls.mode;
    weights = fromWeights = toWeights = weightsOf (mode);
    crossfade = 1.0f;
    wet = wetTarget = wetStep = 0.0f;
    clearStates();
}

void BandTools::control (const BandToolControls& c) noexcept
{
    // 1.
    controls = c;
    controls.saturation = detail::finite (c.saturation);
    controls.frequency = detail::finite (c.frequency);
    controls.q = detail::finite (c.q);
    shape = c.shape;
    const float saturation = controls.saturation;
    const BandMode controlMode = controls.mode;
    saturationTarget = std::clamp (saturation, 0.0f, 1.0f);
    const float fTarget = std::log (std::max (std::min (controls.frequency, 20000.0f), 20.0f));
    const float qTarget = shape != BandType::BELL ? 0.70710677f : std::clamp (controls.q, 0.5f, 4.0f);
    saturationGlide.target = saturationTarget;
    frequencyGlide.target = fTarget;
    qGlide.target = qTarget;

    // 2.
    if (started)
    {
        if (controlMode != mode)
        {
            fromWeights = weights;
            toWeights = weightsOf (controlMode);
            mode = controlMode;
            crossfade = 0.0f;
        }
        if (! active)
        {
            saturationGlide.value = 0.0f; // fades in
            frequencyGlide.value = fTarget;
            qGlide.value = qTarget;
            clearStates();
        }
    }
    else
    {
        mode = controlMode;
        weights = fromWeights = toWeights = weightsOf (mode);
        crossfade = 1.0f;
        saturationGlide.value = saturationTarget;
        frequencyGlide.value = fTarget;
        qGlide.value = qTarget;
        clearStates();
    }

    // 3.
    const bool wasActive = active;
    started = true;
    saturationGlide.step();
    frequencyGlide.step();
    qGlide.step();
    const float satValue = saturationGlide.value;
    drive = std::pow (10.0f, 24.0f * std::clamp (satValue, 0.0f, 1.0f) / 20.0f);

    // 4. The distortion fades in over the first 15 % of the knob.
    if (satValue > 1e-6f || saturation > 0.0f)
        wetTarget = smoothstep (std::clamp (satValue / 0.15f, 0.0f, 1.0f));
    else
        wetTarget = 0.0f;
    wetStep = (wetTarget - wet) / 8.0f;

    // 5.
    if (shape != regionShape)
    {
        regionShape = shape;
        regionState = {};
    }

    // 6.
    const float hz = std::max (std::min (std::exp (frequencyGlide.value), 0.45f * sampleRate), 20.0f);
    regionTargetG = std::tan (3.14159265358979f * hz / sampleRate);
    regionTargetK = 1.0f / qGlide.value;
    if (! wasActive)
    {
        regionG = regionTargetG;
        regionK = regionTargetK;
    }

    // 7. Mid and side always need tick; stereo only while it saturates.
    if (mode == BandMode::STEREO && crossfade >= 1.0f)
        active = saturation > 0.0f || wetTarget > 0.0f || wet > 0.0f;
    else
        active = true;
}

float BandTools::region (unsigned channel, float x) noexcept
{
    float lp;
    const float bp = svfStep (regionG, regionK, regionState[channel], regionState[2 + channel], x, lp);
    if (regionShape == BandType::BELL)
        return regionK * bp; // unity gain at the centre
    if (regionShape == BandType::LOW_SHELF)
        return lp;
    return x - regionK * bp - lp;
}

float BandTools::saturate (unsigned channel, float x) noexcept
{
    // First-order antiderivative anti-aliasing of x / sqrt(1 + x^2), minus the
    // same of the identity: only the distortion is returned, scaled back by the
    // drive, so the clean region is never doubled.
    float u[4];
    oversamplers[channel].up (x * drive, u);
    float& p = previousInput[channel];
    for (float& ui : u)
    {
        float y;
        const float d = ui - p;
        if (std::abs (d) > 1e-4f)
        {
            y = (std::sqrt (ui * ui + 1.0f) - std::sqrt (p * p + 1.0f)) / d;
        }
        else
        {
            const float m = 0.5f * (ui + p);
            y = m / std::sqrt (m * m + 1.0f);
        }
        const float next = ui;
        ui = (y - 0.5f * (next + p)) / drive;
        p = next;
    }
    return oversamplers[channel].down (u);
}

void BandTools::tick (float dryLeft, float dryRight, float& left, float& right) noexcept
{
    // 1.
    if (crossfade < 1.0f)
    {
        crossfade = std::min (crossfade + crossfadeStep, 1.0f);
        const float s = smoothstep (crossfade);
        weights.own = fromWeights.own + (toWeights.own - fromWeights.own) * s;
        weights.cross = fromWeights.cross + (toWeights.cross - fromWeights.cross) * s;
    }

    // 2. Routing of the band's change.
    const float o = weights.own;
    const float c = weights.cross;
    if (! (o == 1.0f && c == 0.0f))
    {
        const float dl = left - dryLeft;
        const float dr = right - dryRight;
        left = dryLeft + o * dl + c * dr;
        right = dryRight + c * dl + o * dr;
    }

    // 3.
    if (wet <= 0.0f && wetTarget <= 0.0f)
        return;

    // 4, 5. The band's own region.
    regionG += (regionTargetG - regionG) * 0.125f;
    regionK += (regionTargetK - regionK) * 0.125f;
    const float xl = region (0, o * left + c * right);
    const float xr = region (1, c * left + o * right);

    // 6, 7.
    const float el = saturate (0, xl);
    const float er = saturate (1, xr);
    if (std::abs (wetTarget - wet) <= std::abs (wetStep))
        wet = wetTarget;
    else
        wet += wetStep;
    left += el * wet;
    right += er * wet;
}
} // namespace qv::fx::finish
