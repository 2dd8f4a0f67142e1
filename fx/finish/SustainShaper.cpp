#include "fx/finish/SustainShaper.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
float smoothstep (float x) noexcept { return (3.0f - 2.0f * x) * x * x; }
} // namespace

void SustainShaper::prepare (double rate) noexcept
{
    const double fs = detail::safeRate (rate);
    fastCoef = detail::onePole (0.001, fs);
    slowCoef = detail::onePole (0.010, fs);
    steadyCoef = detail::onePole (0.005, fs);
    onsetCoef = detail::onePole (0.002, fs);
    attackCoef = detail::onePole (0.0015, fs);
    releaseCoef = detail::onePole (0.015, fs);
    peakFall = static_cast<float> (3.0 / fs);
    windowLength = std::max<std::uint32_t> (1, static_cast<std::uint32_t> (std::floor (0.1 * fs)));
    reset();
}

void SustainShaper::reset() noexcept
{
    fastPower = slowPower = 0.0f;
    level = body = hold = peak = -120.0f;
    gainDb = 0.0f;
    primed = false;
    floorRing.fill (0.0f);
    windowMin = floor = 0.0f;
    windowCount = ringIndex = ringFill = 0;
}

void SustainShaper::follow (float x) noexcept
{
    fastPower = flushDenormal (fastPower + (x - fastPower) * fastCoef);
    slowPower = flushDenormal (slowPower + (x - slowPower) * slowCoef);
    primed = false;
}

float SustainShaper::process (float x, float s) noexcept
{
    // 1, 2.
    fastPower = flushDenormal (fastPower + (x - fastPower) * fastCoef);
    slowPower = flushDenormal (slowPower + (x - slowPower) * slowCoef);
    const float F = 10.0f * std::log10 (std::max (fastPower, 1e-12f));
    const float S = 10.0f * std::log10 (std::max (slowPower, 1e-12f));

    // 3.
    if (! primed)
    {
        windowMin = floor = S;
        windowCount = ringIndex = ringFill = 0;
        primed = true;
        level = body = hold = peak = S;
    }

    // 4-7.
    const float onsetMeasure = (F - body - 6.0f) / 6.0f;
    const float o = std::clamp (onsetMeasure, 0.0f, 1.0f);
    const float k = steadyCoef + (onsetCoef - steadyCoef) * o;
    level += (S - level) * k;
    body += (level - body) * k;
    hold = std::max (body, hold + (body - hold) * o * onsetCoef);
    peak = std::max ({ F, hold, peak + (F - peak) * o * onsetCoef });
    if (peak - body > 60.0f)
    {
        peak = std::max (peak - peakFall, body + 60.0f);
        hold = std::min (hold, peak);
    }

    // 8. The noise floor: the quietest 100 ms of the last 1.6 s.
    windowMin = std::min (windowMin, body);
    if (++windowCount >= windowLength)
    {
        floorRing[ringIndex] = windowMin;
        ringIndex = (ringIndex + 1) % 16;
        windowCount = 0;
        windowMin = body;
        ringFill = std::min<std::uint32_t> (ringFill + 1, 16);
        floor = floorRing[0];
        for (std::uint32_t i = 1; i < ringFill; ++i)
            floor = std::min (floor, floorRing[i]);
    }

    // 9. Weight: nothing under -110 dB; a boost only well above the floor and
    //    within reach of the peak.
    float w = smoothstep (std::clamp ((body + 110.0f) / 10.0f, 0.0f, 1.0f));
    if (s > 0.0f)
    {
        const float f = std::min (floor, windowMin);
        const float a = std::clamp ((body - peak + 60.0f) / 20.0f, 0.0f, 1.0f);
        const float b = std::clamp ((body - f - 6.0f) / 12.0f, 0.0f, 1.0f);
        w *= smoothstep (b) * smoothstep (a);
    }

    // 10. Depth, bending from 6 dB and never above 12.
    float d = 0.75f * (hold - body);
    if (d > 18.0f)
        d = 12.0f;
    else if (d > 6.0f)
        d -= (d - 6.0f) * (d - 6.0f) / 24.0f;

    // 11, 12.
    const float target = (1.0f - o) * w * d * s;
    const float c = onsetMeasure > 0.0f && std::abs (gainDb) > std::abs (target) ? attackCoef : releaseCoef;
    gainDb += (target - gainDb) * c;
    if (std::abs (gainDb) < 1e-6f && s == 0.0f)
        gainDb = 0.0f;
    return gainDb;
}
} // namespace qv::fx::finish
