#pragma once

// The master bus compressor: feed-forward with a soft knee, a blend of RMS and
// peak detection, an optional side-chain high-pass, a release that slows down
// the longer it works, make-up and a parallel mix. It fades in and out over
// 20 ms when switched.

namespace qv::fx::master
{
struct CompSettings
{
    bool on = false;
    float thresholdDb = -18.0f;
    float ratio = 2.0f;        // 1..50
    float attackMs = 10.0f;    // 0.05..500
    float releaseMs = 250.0f;  // 5..5000
    bool autoRelease = true;
    float kneeDb = 6.0f;       // 0..24
    float makeupDb = 0.0f;
    float mix = 1.0f;          // 0..1
    float sidechainHz = 0.0f;  // below 10: no side-chain high-pass; at most 0.4 fs
};

class Compressor
{
public:
    void prepare (double sampleRate) noexcept;
    void set (const CompSettings& settings) noexcept;
    void reset() noexcept;
    // Gain reduction in dB (0 or negative) for a detector level in dB.
    float gainComputer (float levelDb) const noexcept;
    void process (float* left, float* right, unsigned count) noexcept;

    bool silent() const noexcept { return fade <= 0.0f && fadeTarget <= 0.0f; }

    double sampleRate = 48000.0;
    CompSettings settings {};
    float fade = 0.0f, fadeTarget = 0.0f, fadeStep = 1.0f / 960.0f;
    float meanSquare = 0.0f;
    float peak = 0.0f;
    float msCoef = 0.0f;
    float peakFall = 0.0f;
    double scB0 = 1.0, scB1 = 0.0, scB2 = 0.0, scA1 = 0.0, scA2 = 0.0;
    bool scOn = false;
    float scState[4] {}; // s1 and s2 of the left, then of the right channel
    float grDb = 0.0f;
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float fastRelease = 0.0f, slowRelease = 0.0f;
    float blend = 0.0f, blendCoef = 0.0f;
    float makeupNow = 1.0f, mixNow = 1.0f, smoothCoef = 0.0f;

private:
    void clearDetector() noexcept;
};
} // namespace qv::fx::master
