#pragma once

// The topology-preserving-transform state-variable filter section that the
// finish modules build their filters from.

namespace qv::fx::finish
{
// Recursive states whose magnitude falls under this are stored as 0.
inline float flushDenormal (float x) noexcept { return (x < 1e-20f && x > -1e-20f) ? 0.0f : x; }

struct Svf
{
    struct Out
    {
        float low;
        float band;
        float high;
    };

    float sampleRate = 48000.0f;
    float g = 0.0f;  // tan(pi fc / sampleRate)
    float k = 1.0f;  // damping, 1 / Q
    float a1 = 0.0f; // 1 / (1 + g (g + k))
    float a2 = 0.0f; // g a1
    float s1 = 0.0f;
    float s2 = 0.0f;

    // Sets g and k and derives a1, a2 (the caller limits the corner first).
    void setCoefficients (float gain, float damping) noexcept
    {
        g = gain;
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
    }

    Out step (float x) noexcept
    {
        const float bp = a1 * s1 + a2 * (x - s2);
        const float lp = s2 + g * bp;
        s1 = flushDenormal (2.0f * bp - s1);
        s2 = flushDenormal (2.0f * lp - s2);
        return { lp, bp, x - k * bp - lp };
    }

    void clear() noexcept { s1 = s2 = 0.0f; }
};

// One section step from g and k alone, for filters that glide their
// coefficients and so derive a1 and a2 on every step. Returns the band-pass,
// writes the low-pass.
inline float svfStep (float g, float k, float& s1, float& s2, float x, float& lp) noexcept
{
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float bp = a1 * s1 + a2 * (x - s2);
    lp = s2 + g * bp;
    s1 = flushDenormal (2.0f * bp - s1);
    s2 = flushDenormal (2.0f * lp - s2);
    return bp;
}
} // namespace qv::fx::finish
