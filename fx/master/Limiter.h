#pragma once

// The CLASSIC master limiter: no look-ahead delay; it estimates true peaks by
// cubic interpolation, predicts peaks up to 4 ms ahead from the curvature of
// the last samples, holds its release against the loudest peak of the last
// 50 ms and clamps the output at the ceiling. The peak estimators are shared
// with the PUNCH limiter.

#include <array>
#include <cstdint>

namespace qv::fx::master
{
enum class LimitMode : std::uint8_t
{
    Classic = 0,
    Punch = 1,
};

// "PUNCH" for Punch, "CLASSIC" for every other value.
const char* nameOf (LimitMode mode) noexcept;

struct LimitSettings
{
    bool on = true;
    float ceilingDb = -1.0f; // -24..0
    float releaseMs = 60.0f; // 5..2000
    bool autoRelease = true;
    LimitMode mode = LimitMode::Punch; // read by the chain
};

// Cubic Lagrange interpolation at 1/4, 1/2 and 3/4 of the way from x[n-1] to
// x[n], each over x[n-3], x[n-2], x[n-1], x[n].
inline constexpr std::array<float, 12> g_truePeakTaps {
    0.0390625f, -0.2109375f, 1.0546875f, 0.1171875f,
    0.0625f,    -0.3125f,    0.9375f,    0.3125f,
    0.0546875f, -0.2578125f, 0.6015625f, 0.6015625f,
};

// A channel's history: x[n-3], x[n-2], x[n-1] (the fourth entry is spare).
using PeakHistory = std::array<float, 4>;

// The true-peak estimate of the new sample x after the history.
float truePeakOf (const std::array<float, 12>& taps, const PeakHistory& hist, float x) noexcept;
// The peak of the parabola through x[n-2], x[n-1], x[n] when it lies ahead
// within horizon samples (at most 2 dB above |x|), else 0.
float predictedPeakOf (const PeakHistory& hist, float x, float horizon) noexcept;
inline void pushHistory (PeakHistory& hist, float x) noexcept
{
    hist[0] = hist[1];
    hist[1] = hist[2];
    hist[2] = x;
}

// Gain computers of an infinite ratio, for a level in dB above the knee's centre:
// a 1 dB knee and a 0.4 dB knee.
inline float knee1 (float x) noexcept { return x >= 0.5f ? -x : (x <= -0.5f ? 0.0f : -(x + 0.5f) * (x + 0.5f) * 0.5f); }
inline float knee2 (float x) noexcept { return x >= 0.2f ? -x : (x <= -0.2f ? 0.0f : -(x + 0.2f) * (x + 0.2f) / 0.8f); }

class Limiter
{
public:
    void prepare (double sampleRate) noexcept;
    void set (const LimitSettings& settings) noexcept;
    void reset() noexcept;
    float detect (const PeakHistory& hist, float x) const noexcept;
    float predict (const PeakHistory& hist, float x) const noexcept;
    void process (float* left, float* right, unsigned count) noexcept;

    bool silent() const noexcept { return fade <= 0.0f && fadeTarget <= 0.0f; }

    double sampleRate = 48000.0;
    LimitSettings settings {};
    float fade = 1.0f, fadeTarget = 1.0f, fadeStep = 1.0f / 960.0f;
    float ceilingNow = -1.0f, ceilingLin = 0.8912509f, ceilingGlide = 0.0f;
    float gainDb = 0.0f, appliedDb = 0.0f;
    std::array<float, 64> blockPeaks {};
    unsigned blockCount = 19, ringIndex = 0, blockPos = 0;
    float blockPeak = 0.0f, windowPeak = 0.0f;
    float blend = 0.0f, blendFall = 0.0f, blendRise = 0.0f;
    float attackCoef = 0.0f;
    float horizon = 192.0f;
    float releaseRate = 0.0f, autoReleaseRate = 0.0f;
    PeakHistory histL {}, histR {};
    std::array<float, 12> taps = g_truePeakTaps;

private:
    void clearState() noexcept;
};
} // namespace qv::fx::master
