#include "fx/master/Compressor.h"

#include "fx/master/MasterSupport.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv::fx::master
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

float coefOf (double seconds, double fs) noexcept { return static_cast<float> (detail::onePole (seconds, fs)); }
} // namespace

void Compressor::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    const double fs = sampleRate;
    fadeStep = static_cast<float> (1.0 / (0.02 * fs));
    msCoef = coefOf (0.01, fs);
    peakFall = static_cast<float> (std::exp (-1.0 / (0.01 * fs)));
    fastRelease = coefOf (0.1, fs);
    slowRelease = coefOf (1.2, fs);
    blendCoef = coefOf (2.0, fs);
    smoothCoef = coefOf (0.02, fs);
    set (settings);
    clearDetector();
    fade = 0.0f;
    makeupNow = detail::dbToGain (settings.makeupDb);
    mixNow = settings.mix;
}

void Compressor::set (const CompSettings& s) noexcept
{
    settings = s;
    settings.thresholdDb = detail::finite (s.thresholdDb);
    settings.ratio = std::clamp (detail::finite (s.ratio), 1.0f, 50.0f);
    settings.kneeDb = std::clamp (detail::finite (s.kneeDb), 0.0f, 24.0f);
    settings.mix = std::clamp (detail::finite (s.mix), 0.0f, 1.0f);
    settings.makeupDb = detail::finite (s.makeupDb);
    settings.attackMs = std::clamp (detail::finite (s.attackMs), 0.05f, 500.0f);
    settings.releaseMs = std::clamp (detail::finite (s.releaseMs), 5.0f, 5000.0f);
    settings.sidechainHz = detail::finite (s.sidechainHz);

    attackCoef = coefOf (0.001 * settings.attackMs, sampleRate);
    releaseCoef = coefOf (0.001 * settings.releaseMs, sampleRate);

    scOn = settings.sidechainHz >= 10.0f;
    if (scOn)
    {
        // The matched second-order high-pass of the master EQ's 12 dB cut, Q 0.7071.
        const double q = 0.7071;
        const double w0 = 2.0 * kPi * std::min (0.4 * sampleRate, static_cast<double> (settings.sidechainHz)) / sampleRate;
        const double z = 0.5 / q;
        scA1 = -2.0 * std::exp (-z * w0) * std::cos (w0 * std::sqrt (1.0 - z * z));
        scA2 = std::exp (-2.0 * z * w0);
        const double s = std::sin (0.5 * w0);
        const double p1 = s * s;
        const double p0 = 1.0 - p1;
        const double p2 = 4.0 * p0 * p1;
        const double A0 = (1.0 + scA1 + scA2) * (1.0 + scA1 + scA2);
        const double A1 = (1.0 - scA1 + scA2) * (1.0 - scA1 + scA2);
        const double R1 = A0 * p0 + A1 * p1 - 4.0 * scA2 * p2;
        scB0 = q * std::sqrt (std::max (R1, 0.0)) / (4.0 * std::max (p1, 1e-12));
        scB1 = -2.0 * scB0;
        scB2 = scB0;
    }

    fadeTarget = settings.on ? 1.0f : 0.0f;
}

void Compressor::clearDetector() noexcept
{
    meanSquare = peak = 0.0f;
    grDb = 0.0f;
    blend = 0.0f;
    std::fill (std::begin (scState), std::end (scState), 0.0f);
}

void Compressor::reset() noexcept
{
    clearDetector();
    fade = 0.0f;
    makeupNow = detail::dbToGain (settings.makeupDb);
    mixNow = settings.mix;
}

float Compressor::gainComputer (float levelDb) const noexcept
{
    const float x = levelDb - settings.thresholdDb;
    const float s = 1.0f / settings.ratio - 1.0f;
    const float k = settings.kneeDb;
    if (k > 0.0f && 2.0f * std::abs (x) <= k)
        return s * (x + 0.5f * k) * (x + 0.5f * k) / (2.0f * k);
    return x > 0.0f ? s * x : 0.0f;
}

void Compressor::process (float* left, float* right, unsigned count) noexcept
{
    if (silent())
        return;

    const float makeupTarget = detail::dbToGain (settings.makeupDb);
    const auto sB0 = static_cast<float> (scB0), sB1 = static_cast<float> (scB1), sB2 = static_cast<float> (scB2);
    const auto sA1 = static_cast<float> (scA1), sA2 = static_cast<float> (scA2);

    for (unsigned n = 0; n < count; ++n)
    {
        float l = left[n];
        float r = right[n];

        // Side chain.
        if (scOn)
        {
            const float yl = sB0 * l + scState[0];
            scState[0] = detail::flush (sB1 * l - sA1 * yl + scState[1]);
            scState[1] = detail::flush (sB2 * l - sA2 * yl);
            const float yr = sB0 * r + scState[2];
            scState[2] = detail::flush (sB1 * r - sA1 * yr + scState[3]);
            scState[3] = detail::flush (sB2 * r - sA2 * yr);
            l = yl;
            r = yr;
        }
        const float p = std::max (std::abs (l), std::abs (r));

        // Detector: mostly RMS, some peak.
        meanSquare = detail::flush (meanSquare + (p * p - meanSquare) * msCoef);
        peak = p > peak ? p : detail::flush (peak * peakFall);
        const float level = 0.7f * std::sqrt (meanSquare) + 0.3f * peak;
        const float levelDb = 20.0f * std::log10 (std::max (level, 1e-9f));

        // Ballistics.
        const float target = gainComputer (levelDb);
        if (target < grDb)
        {
            grDb += (target - grDb) * attackCoef;
        }
        else
        {
            const float coef = settings.autoRelease ? fastRelease + (slowRelease - fastRelease) * blend : releaseCoef;
            grDb += (target - grDb) * coef;
            if (grDb > -1e-5f)
                grDb = 0.0f;
        }
        blend = detail::flush (blend + ((grDb < -1.0f ? 1.0f : 0.0f) - blend) * blendCoef);

        makeupNow += (makeupTarget - makeupNow) * smoothCoef;
        if (std::abs (makeupTarget - makeupNow) < 1e-6f)
            makeupNow = makeupTarget;
        mixNow += (settings.mix - mixNow) * smoothCoef;
        if (std::abs (settings.mix - mixNow) < 1e-6f)
            mixNow = settings.mix;

        const float g = grDb == 0.0f ? 1.0f : detail::dbToGain (grDb);
        float gain = g * makeupNow * mixNow + (1.0f - mixNow);

        detail::stepToward (fade, fadeTarget, fadeStep);
        if (fade < 1.0f)
            gain = 1.0f + (gain - 1.0f) * detail::smoothstep (std::max (fade, 0.0f));

        left[n] *= gain;
        right[n] *= gain;
    }

    if (silent())
        clearDetector();
}
} // namespace qv::fx::master
