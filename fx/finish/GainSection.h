#pragma once

// GAIN: the gain the finish stage applies right after its high-pass: a fixed
// input gain, an automatic gain that rides the level toward a target, upward
// compression or downward expansion under a knee 4 dB below the target, a
// ceiling that keeps the added gain from pushing peaks over a limit, and a
// parallel mix with the untouched input. Controlled once per 8-sample control
// block; sampleStep runs on every sample (its detectors always listen).

#include <array>
#include <cstdint>

namespace qv::fx::finish
{
struct GainControls
{
    float inDb = 0.0f;          // fixed gain (front panel -12..+36)
    float autoAmount = 0.0f;    // 0..1; 0 is off
    float targetDb = -18.0f;    // RMS level the automatic gain aims for
    float speedSeconds = 1.2f;  // time constant of the automatic gain
    float upward = 0.0f;        // -1..1: up to 3:1 down, up to 1:4 up
    float floorDb = -60.0f;     // under it nothing is lifted and the automatic gain holds
    float ceilingDb = -1.0f;    // added gain backs off where a peak would cross it
    float mix = 1.0f;           // processed against untouched
};

class GainSection
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    // Takes over the detectors and the automatic gain of a section that has run.
    void carryFrom (const GainSection& other) noexcept;
    void control (const GainControls& controls, std::uint32_t samples) noexcept;
    // One sample pair: the detectors always, the gain while active.
    void sampleStep (float& left, float& right) noexcept;

    float sampleRate = 48000.0f;
    bool active = false;
    bool primed = false;
    float slowMeanSquare = 0.0f, fastMeanSquare = 0.0f;
    float peak = 0.0f;
    float slowCoeff = 0.0f, fastCoeff = 0.0f;
    float peakDecay = 0.0f;
    std::array<float, 4> smoothed {};   // inDb, autoAmount, upward, mix
    std::array<float, 4> smoothing1 {};
    float controlCoeff = 0.0f;
    float autoDb = 0.0f;
    float upwardDb = 0.0f;
    float ceilingCut = 0.0f;
    float upwardCoeff = 0.0f;
    float ceilingAttack = 0.0f;
    float ceilingRelease = 0.0f;
    float gain = 1.0f, gainStep = 0.0f;
    float mixNow = 1.0f, mixStep = 0.0f;
    float levelDb = -120.0f;
    float totalDb = 0.0f, autoDbShown = 0.0f, upwardDbShown = 0.0f, ceilingDbShown = 0.0f;
    bool shown = false;

private:
    void goQuiet() noexcept;
};
} // namespace qv::fx::finish
