#pragma once

// The PUNCH master limiter: like the CLASSIC one without look-ahead delay, with
// true-peak estimates, peak prediction and a clamp at the ceiling, but in two
// gain stages. A slow body stage follows the sustained level and the bass (held
// over 50 ms, released at the user's release time); a fast peak stage takes only
// what short transients need beyond it (held over 0.5 ms, released at 6 dB per
// millisecond), so transients are caught without pumping the body of the mix.

#include "fx/master/Limiter.h"

#include <array>

namespace qv::fx::master
{
class PunchLimiter
{
public:
    void prepare (double sampleRate) noexcept;
    void set (bool on, float ceilingDb, float releaseMs, bool autoRelease) noexcept;
    void reset() noexcept;
    void ceilingChanged() noexcept;
    float detect (const PeakHistory& hist, float x) const noexcept;
    float predict (const PeakHistory& hist, float x) const noexcept;
    void process (float* left, float* right, unsigned count) noexcept;

    bool silent() const noexcept { return fade <= 0.0f && fadeTarget <= 0.0f; }

    double sampleRate = 48000.0;
    bool on = true, autoRelease = true;
    float ceilingDb = -1.0f, releaseMs = 60.0f;
    float fade = 1.0f, fadeTarget = 1.0f, fadeStep = 1.0f / 960.0f;
    float ceilingNow = -1.0f, ceilingLin = 0.8912509f;
    double ceilingState = -1.0, ceilingGlide = 0.0;
    float bodyThreshold = 0.0f, peakThreshold = 0.0f;
    float bodyDb = 0.0f, peakDb = 0.0f, totalDb = 0.0f;
    float attackCoef = 0.0f, horizon = 192.0f, peakRelease = 0.0f;
    float releaseRate = 0.0f, autoReleaseRate = 0.0f;
    float blend = 0.0f, blendFall = 0.0f, blendRise = 0.0f;
    float lowB0 = 0.0f, lowB1 = 0.0f, lowB2 = 0.0f, lowA1 = 0.0f, lowA2 = 0.0f;
    std::array<float, 4> lowState {}; // s1, s2 of the left, then of the right channel

    // Long window: blocks of 128 samples over about 50 ms.
    std::array<float, 64> bodyPeaks {}, truePeaks {};
    unsigned blockCount = 19, ringIndex = 0, blockPos = 0;
    float bodyBlock = 0.0f, bodyWindow = 0.0f, truePeakBlock = 0.0f, truePeakWindow = 0.0f;

    // Short window: about 0.5 ms.
    std::array<float, 16> shortPeaks {};
    unsigned shortLength = 8, shortCount = 3, shortIndex = 0, shortPos = 0;
    float shortBlock = 0.0f, shortWindow = 0.0f;

    // Medium window: about 20 ms, for the sustain floor and the bass peak.
    std::array<float, 16> mediumPeaks {};
    unsigned mediumLength = 128, mediumCount = 8, mediumIndex = 0, mediumPos = 0;
    float mediumBlock = 0.0f, sustainFloor = 0.0f, lowBlock = 0.0f, bassPeak = 0.0f;

    PeakHistory histL {}, histR {};
    PeakHistory lowHistL {}, lowHistR {}; // the low band's previous samples (the last two are read)
    std::array<float, 12> taps = g_truePeakTaps;

private:
    void clearState() noexcept;
};
} // namespace qv::fx::master
