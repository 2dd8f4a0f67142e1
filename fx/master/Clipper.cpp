#include "fx/master/Clipper.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::master
{
namespace
{
float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

double smoothstep (double t) noexcept { return (3.0 - 2.0 * t) * t * t; }

// Glides value toward target by coef, landing on it within 1e-6.
void glide (double& value, double target, double coef) noexcept
{
    value += (target - value) * coef;
    if (std::abs (target - value) < 1e-6)
        value = target;
}

// The knee of the clip curve for a magnitude a >= 0: linear to lo, quadratic to
// hi, the ceiling beyond.
double kneeMagnitude (double a, double lo, double hi, double ceiling) noexcept
{
    if (a <= lo)
        return a;
    if (a >= hi)
        return ceiling;
    const double d = a - lo;
    return a - d * d / (2.0 * (hi - lo));
}

double signedKnee (double x, double lo, double hi, double ceiling) noexcept
{
    const double m = kneeMagnitude (std::abs (x), lo, hi, ceiling);
    return x < 0.0 ? -m : m;
}
} // namespace

float clipCurve (float x, float ceiling, float soft) noexcept
{
    x = finiteOr (x, 0.0f);
    ceiling = finiteOr (ceiling, 0.0f);
    const float s = std::clamp (finiteOr (soft, 0.0f), 0.0f, 0.99f);
    const float lo = (1.0f - s) * ceiling;
    const float hi = (1.0f + s) * ceiling;
    const float a = std::abs (x);
    float m;
    if (a <= lo)
        m = a;
    else if (a < hi)
        m = a - (a - lo) * (a - lo) / (2.0f * (hi - lo));
    else
        m = ceiling;
    return x < 0.0f ? -m : m;
}

Clipper::Clipper() noexcept
{
    prepare (48000.0);
}

void Clipper::prepare (double rate) noexcept
{
    if (! std::isfinite (rate))
        rate = 48000.0;
    sampleRate = std::max (rate, 8000.0);
    fadeStep = static_cast<float> (1.0 / (0.02 * sampleRate));
    smoothCoef = 1.0 - std::exp (-1.0 / (0.02 * sampleRate));
    ceilingGlide = 1.0 - std::exp (-1.0 / (0.08 * sampleRate));

    // The complement of a second-order Butterworth high-pass at 600 Hz,
    // (sqrt2 s + 1) / (s^2 + sqrt2 s + 1), made bilinear at the 8x rate.
    const double sqrt2 = std::sqrt (2.0);
    const double K = std::tan (3.14159265358979323846 * 600.0 / (8.0 * sampleRate));
    const double r = 1.0 + sqrt2 * K + K * K;
    lowB0 = (K * K + sqrt2 * K) / r;
    lowB1 = 2.0 * K * K / r;
    lowB2 = (K * K - sqrt2 * K) / r;
    lowA1 = (2.0 * K * K - 2.0) / r;
    lowA2 = (1.0 - sqrt2 * K + K * K) / r;

    driveNow = driveTarget;
    ceilingNowDb = ceilingTargetDb;
    softNow = softTarget;
    fade = fadeTarget;
    meterDb = 0.0f;
    sideL.clear();
    sideR.clear();
}

void Clipper::reset() noexcept
{
    fade = fadeTarget;
    driveNow = driveTarget;
    ceilingNowDb = ceilingTargetDb;
    softNow = softTarget;
    meterDb = 0.0f;
    sideL.clear();
    sideR.clear();
}

void Clipper::set (const ClipSettings& clip, float limitCeilingDb) noexcept
{
    on = clip.on;
    driveDb = finiteOr (clip.driveDb, 0.0f);
    shapeAmount = std::clamp (finiteOr (clip.shape, 0.0f), 0.0f, 1.0f);
    fadeTarget = on ? 1.0f : 0.0f;
    const double d = driveDb < 0.0f ? 0.0 : std::min (static_cast<double> (driveDb), static_cast<double> (g_clipDriveMaxDb));
    driveTarget = std::pow (10.0, d / 20.0);
    limitCeilingDb = finiteOr (limitCeilingDb, 0.0f);
    ceilingTargetDb = limitCeilingDb < -24.0f ? -25.0 : std::min (static_cast<double> (limitCeilingDb), 0.0) - 1.0;
    softTarget = (1.0 - shapeAmount) * 0.5;
}

float Clipper::shape (Side& side, float x, double c, double s, double& peak) noexcept
{
    float up[8];
    side.oversampler.up (x, up);
    const double kneeLo = (1.0 - s) * c;
    const double kneeHi = (1.0 + s) * c;

    for (float& sample : up)
    {
        const double u = sample;

        // Low band (transposed direct form II).
        const double e = lowB0 * u + side.s1;
        side.s1 = lowB1 * u - lowA1 * e + side.s2;
        side.s2 = lowB2 * u - lowA2 * e;

        // Half a sample back, where the anti-aliased clip below is centred.
        const double mid = 0.5 * (side.prevIn + u);
        const double lowMid = 0.5 * (side.prevLow + e);

        double J = mid;
        double lift = 1.0;
        const double lowMag = std::abs (lowMid);
        if (lowMag > kneeLo)
        {
            const double lc = kneeMagnitude (lowMag, kneeLo, kneeHi, c);
            const double ratio = std::abs (lc / lowMid);
            J = mid * ratio;
            lift = ratio < 1.0 ? lowLift : 1.0;
        }

        const double k = c * lift;
        const double M = (1.0 - s) * k;
        const double N = (1.0 + s) * k;
        const double w = N - M;
        const auto F = [&] (double a) noexcept {
            if (a <= M)
                return 0.5 * a * a;
            if (a < N)
            {
                const double d = a - M;
                return 0.5 * a * a - d * d * d / (6.0 * w);
            }
            return 0.5 * N * N - w * w / 6.0 + k * (a - N);
        };

        double I;
        const double delta = u - side.prevIn;
        if (std::abs (delta) > 1e-6)
            I = (F (std::abs (u)) - F (std::abs (side.prevIn))) / delta;
        else
            I = signedKnee (mid, M, N, k);

        sample = static_cast<float> (std::abs (J) < std::abs (I) ? J : I);
        side.prevIn = u;
        side.prevLow = e;
        peak = std::max (peak, std::abs (u));
    }
    return side.oversampler.down (up);
}

void Clipper::process (float* left, float* right, unsigned count) noexcept
{
    if (fade <= 0.0f && fadeTarget <= 0.0f)
    {
        meterDb = 0.0f;
        return;
    }

    double peak = 0.0;
    double c = std::pow (10.0, ceilingNowDb / 20.0);
    for (unsigned i = 0; i < count; ++i)
    {
        glide (driveNow, driveTarget, smoothCoef);
        glide (softNow, softTarget, smoothCoef);
        glide (ceilingNowDb, ceilingTargetDb, ceilingGlide);
        c = std::pow (10.0, ceilingNowDb / 20.0);

        const float xl = left[i];
        const float xr = right[i];
        const float yl = shape (sideL, static_cast<float> (xl * driveNow), c, softNow, peak);
        const float yr = shape (sideR, static_cast<float> (xr * driveNow), c, softNow, peak);

        if (fade < fadeTarget)
            fade = std::min (fade + fadeStep, fadeTarget);
        else if (fade > fadeTarget)
            fade = std::max (fade - fadeStep, fadeTarget);

        if (fade < 1.0f)
        {
            const float m = (3.0f - 2.0f * fade) * fade * fade;
            left[i] = xl + (yl - xl) * m;
            right[i] = xr + (yr - xr) * m;
        }
        else
        {
            left[i] = yl;
            right[i] = yr;
        }
    }

    const double k = clipCurve (static_cast<float> (peak), static_cast<float> (c), static_cast<float> (softNow));
    if (peak > 1e-9 && peak > std::abs (k))
    {
        const double db = 20.0 * std::log10 (std::max (std::abs (k), 1e-9)) - 20.0 * std::log10 (peak);
        meterDb = static_cast<float> (db * (fade >= 1.0f ? 1.0 : smoothstep (fade)));
    }
    else
    {
        meterDb = 0.0f;
    }

    if (fade <= 0.0f && fadeTarget <= 0.0f)
    {
        sideL.clear();
        sideR.clear();
        meterDb = 0.0f;
    }
}
} // namespace qv::fx::master
