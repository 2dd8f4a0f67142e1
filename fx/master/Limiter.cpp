#include "fx/master/Limiter.h"

#include "fx/master/MasterSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::master
{
const char* nameOf (LimitMode mode) noexcept { return mode == LimitMode::Punch ? "PUNCH" : "CLASSIC"; }

float truePeakOf (const std::array<float, 12>& taps, const PeakHistory& hist, float x) noexcept
{
    float best = std::abs (x);
    for (unsigned p = 0; p < 3; ++p)
    {
        const float* t = taps.data() + 4 * p;
        const float y = t[0] * hist[0] + t[1] * hist[1] + t[2] * hist[2] + t[3] * x;
        best = std::max (best, std::abs (y));
    }
    return best;
}

float predictedPeakOf (const PeakHistory& hist, float x, float horizon) noexcept
{
    const float x1 = hist[2];
    const float x2 = hist[1];
    const float d = x - 2.0f * x1 + x2;
    if (d == 0.0f)
        return 0.0f;
    const float b = 0.5f * d + (x - x1);
    if (d * b < 0.0f && -b / d <= horizon)
        return std::min (1.2589f * std::abs (x), std::abs (x - b * b / (2.0f * d)));
    return 0.0f;
}

namespace
{
// 6 dB per release time, per sample.
float releasePerSample (float releaseMs, double fs) noexcept
{
    const double seconds = std::clamp (0.001 * static_cast<double> (detail::finite (releaseMs)), 0.005, 2.0);
    return static_cast<float> (6.0 / (seconds * fs));
}
} // namespace

void Limiter::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    const double fs = sampleRate;
    fadeStep = static_cast<float> (1.0 / (0.02 * fs));
    ceilingGlide = static_cast<float> (detail::onePole (0.08, fs));
    attackCoef = static_cast<float> (detail::onePole (0.001, fs));
    blendFall = static_cast<float> (detail::onePole (1.0, fs));
    blendRise = static_cast<float> (detail::onePole (0.25, fs));
    horizon = static_cast<float> (0.004 * fs);
    blockCount = static_cast<unsigned> (std::clamp (std::ceil (0.05 * fs / 128.0), 1.0, 64.0));
    taps = g_truePeakTaps;
    set (settings);
    reset();
}

void Limiter::set (const LimitSettings& s) noexcept
{
    settings = s;
    releaseRate = releasePerSample (settings.releaseMs, sampleRate);
    autoReleaseRate = 0.5f * releaseRate;
    fadeTarget = settings.on ? 1.0f : 0.0f;
}

void Limiter::clearState() noexcept
{
    gainDb = appliedDb = 0.0f;
    blockPeaks.fill (0.0f);
    ringIndex = blockPos = 0;
    blockPeak = windowPeak = 0.0f;
    blend = 0.0f;
    histL.fill (0.0f);
    histR.fill (0.0f);
}

void Limiter::reset() noexcept
{
    fade = fadeTarget;
    clearState();
    ceilingNow = std::clamp (detail::finite (settings.ceilingDb), -24.0f, 0.0f);
    ceilingLin = detail::dbToGain (ceilingNow);
}

float Limiter::detect (const PeakHistory& hist, float x) const noexcept { return truePeakOf (taps, hist, x); }

float Limiter::predict (const PeakHistory& hist, float x) const noexcept { return predictedPeakOf (hist, x, horizon); }

void Limiter::process (float* left, float* right, unsigned count) noexcept
{
    const float c = std::clamp (detail::finite (settings.ceilingDb), -24.0f, 0.0f);

    for (unsigned n = 0; n < count; ++n)
    {
        if (ceilingNow != c)
        {
            ceilingNow += (c - ceilingNow) * ceilingGlide;
            if (std::abs (c - ceilingNow) < 1e-4f)
                ceilingNow = c;
            ceilingLin = detail::dbToGain (ceilingNow);
        }

        const float xl = left[n];
        const float xr = right[n];
        const float pl = predict (histL, xl);
        const float pr = predict (histR, xr);
        const float tp = std::max (detect (histL, xl), detect (histR, xr));
        pushHistory (histL, xl);
        pushHistory (histR, xr);

        const float need = tp > 1e-9f ? std::min (ceilingNow - 20.0f * std::log10 (tp), 0.0f) : 0.0f;

        const float m = std::max ({ tp, pl, pr });
        blockPeak = std::max (blockPeak, m);
        if (blockPos == 127)
        {
            blockPeaks[ringIndex] = blockPeak;
            ringIndex = (ringIndex + 1) % blockCount;
            blockPeak = 0.0f;
            windowPeak = *std::max_element (blockPeaks.begin(), blockPeaks.begin() + blockCount);
            blockPos = 0;
        }
        else
        {
            ++blockPos;
        }

        const float centre = ceilingNow - 0.5f;
        const float instant = m > 1e-9f ? knee1 (20.0f * std::log10 (m) - centre) : 0.0f;
        const float held = std::max (blockPeak, windowPeak);
        const float window = held > 1e-9f ? knee1 (20.0f * std::log10 (held) - centre) : 0.0f;

        if (instant < gainDb)
        {
            gainDb += (instant - gainDb) * attackCoef;
        }
        else if (window > gainDb)
        {
            const float rate = settings.autoRelease ? releaseRate + (autoReleaseRate - releaseRate) * blend : releaseRate;
            gainDb = std::min (gainDb + rate, window);
            if (gainDb > -1e-5f)
                gainDb = 0.0f;
        }

        if (gainDb < appliedDb)
            appliedDb += (gainDb - appliedDb) * attackCoef;
        else
            appliedDb = gainDb;

        float gain = appliedDb;
        if (need < appliedDb)
        {
            appliedDb = need;
            gainDb = std::min (need, gainDb);
            gain = need;
        }

        if (settings.autoRelease)
        {
            const float want = gainDb < -0.5f ? 1.0f : 0.0f;
            blend = detail::flush (blend + (want - blend) * (want > blend ? blendRise : blendFall));
        }

        detail::stepToward (fade, fadeTarget, fadeStep);
        if (fade <= 0.0f)
            continue;
        const float g = detail::dbToGain (gain);
        if (fade >= 1.0f)
        {
            left[n] = std::clamp (xl * g, -ceilingLin, ceilingLin);
            right[n] = std::clamp (xr * g, -ceilingLin, ceilingLin);
        }
        else
        {
            const float faded = 1.0f + (g - 1.0f) * detail::smoothstep (fade);
            left[n] = xl * faded;
            right[n] = xr * faded;
        }
    }
}
} // namespace qv::fx::master
