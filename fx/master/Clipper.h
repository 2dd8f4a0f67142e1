#pragma once

#include "fx/master/Oversampler8.h"

namespace qv::fx::master
{
// The most drive the clipper takes, dB.
inline constexpr float g_clipDriveMaxDb = 12.0f;

struct ClipSettings
{
    bool on = false;
    float driveDb = 0.0f; // 0..12 dB; negative acts as 0
    float shape = 0.5f;   // 0..1, 1 is the hardest knee
};

// The static soft-clip curve: linear up to (1 - soft) ceiling, a quadratic
// knee that reaches the ceiling exactly at (1 + soft) ceiling, flat beyond.
float clipCurve (float x, float ceiling, float soft) noexcept;

// The master soft clipper: drives the signal into a soft knee 1 dB under the
// limiter's ceiling, at eight times the rate with first-order antiderivative
// anti-aliasing. When the low band alone goes over the knee, the sample follows
// the low band's clip ratio instead, so bass is shaped rather than flattened.
class Clipper
{
public:
    struct Side
    {
        Oversampler8 oversampler;
        double prevIn = 0.0;
        double s1 = 0.0;
        double s2 = 0.0;
        double prevLow = 0.0;

        void clear() noexcept
        {
            oversampler.reset();
            prevIn = s1 = s2 = prevLow = 0.0;
        }
    };

    Clipper() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void set (const ClipSettings& clip, float limitCeilingDb) noexcept;
    void process (float* left, float* right, unsigned count) noexcept;

    // One channel sample (already driven) through the oversampled clip; peak
    // rises to the largest oversampled input seen.
    float shape (Side& side, float x, double ceiling, double soft, double& peak) noexcept;

    // Gain reduction of the last block, dB (0 or negative).
    float meter() const noexcept { return meterDb; }

    double sampleRate = 48000.0;
    bool on = false;
    float driveDb = 0.0f;
    float shapeAmount = 0.5f;
    float fade = 0.0f, fadeTarget = 0.0f, fadeStep = 0.0f;
    double driveNow = 1.0, driveTarget = 1.0;
    double ceilingNowDb = -2.0, ceilingTargetDb = -2.0;
    double softNow = 0.25, softTarget = 0.25;
    double smoothCoef = 0.0, ceilingGlide = 0.0;
    float meterDb = 0.0f;
    double lowLift = 1.0592537251772889; // +0.5 dB
    double lowB0 = 0.0, lowB1 = 0.0, lowB2 = 0.0, lowA1 = 0.0, lowA2 = 0.0;
    Side sideL, sideR;
};
} // namespace qv::fx::master
