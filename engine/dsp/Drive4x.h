#pragma once

// A soft-clip drive run at four times the sample rate, so that the harmonics it
// makes above the base rate's Nyquist are filtered away instead of folding
// back: two half-band interpolators up, the rational saturation per sample,
// two half-band decimators down. Used by the drum voices' output stages.
// No allocation; safe on the audio thread.

#include "engine/dsp/HalfBand.h"

namespace engine::deep
{
// x (27 + x^2) / (27 + 9 x^2) inside +-3, the sign beyond: a smooth clip that
// reaches +-1 with zero slope at +-3.
inline float rationalSat (float x) noexcept
{
    if (x >= 3.0f)
        return 1.0f;
    if (x <= -3.0f)
        return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

class Drive4x
{
public:
    Drive4x() : up1 (31), up2 (15), down2 (23), down1 (47) {}

    void reset() noexcept
    {
        up1.reset();
        up2.reset();
        down2.reset();
        down1.reset();
    }

    // One base-rate sample: saturate (x x gain) at four times the rate and
    // answer the result times makeup.
    float process (float x, float gain, float makeup) noexcept
    {
        float a = 0.0f, b = 0.0f;
        up1.interpolate (x, a, b);
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        up2.interpolate (a, s0, s1);
        up2.interpolate (b, s2, s3);
        const float d0 = down2.decimate (rationalSat (s0 * gain), rationalSat (s1 * gain));
        const float d1 = down2.decimate (rationalSat (s2 * gain), rationalSat (s3 * gain));
        return down1.decimate (d0, d1) * makeup;
    }

private:
    HalfBand up1, up2, down2, down1;
};
} // namespace engine::deep
