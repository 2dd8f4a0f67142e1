#pragma once

// SUSTN: what follows the attack of every hit, its decay held up by as much as
// 12 dB or taken down sooner, without a threshold. It follows the level in dB
// (a body, the level of the last attack, a peak memory and a noise floor over
// the last 1.6 s) and gives a gain in dB per sample.

#include <array>
#include <cstdint>

namespace qv::fx::finish
{
class SustainShaper
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    // The sustain gain in dB for one sample of the given power (the square of
    // the larger magnitude of the pair); amount is -1..1.
    float process (float power, float amount) noexcept;
    // While the section is out of use: only the power followers stay current,
    // and the next use seeds its trackers from the level then.
    void follow (float power) noexcept;

    float fastPower = 0.0f, slowPower = 0.0f;
    float level = -120.0f, body = -120.0f;
    float hold = -120.0f;
    float peak = -120.0f;
    std::array<float, 16> floorRing {};
    float windowMin = 0.0f;
    float floor = 0.0f;
    std::uint32_t windowCount = 0, ringIndex = 0, ringFill = 0;
    std::uint32_t windowLength = 4800;
    float gainDb = 0.0f;
    bool primed = false;
    float fastCoef = 0.0f, slowCoef = 0.0f;
    float steadyCoef = 0.0f, onsetCoef = 0.0f;
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float peakFall = 0.0f;
};
} // namespace qv::fx::finish
