#pragma once

// The finish limiter: a look-ahead peak limiter whose drive grows with the
// amount, with a partial make-up, a release that speeds up with the amount, a
// 20 ms crossfade between the untouched and the limited signal, and a
// published gain reduction.

#include <array>
#include <cstdint>

namespace qv::fx::finish
{
class Limiter
{
public:
    static constexpr std::uint32_t ringSize = 256;

    void prepare (double sampleRate) noexcept;
    void setAmount (float amount) noexcept;
    void reset() noexcept;
    // Limits one stereo sample in place; returns the reduction in dB.
    float tick (float& left, float& right) noexcept;

    float sampleRate = 48000.0f;
    float amount = 0.0f;
    float mix = 0.0f;
    float mixStep = 1.0f / 960.0f;
    std::uint32_t wait = 0;
    float drive = 1.0f;
    float makeUp = 1.0f;
    float releaseCoeff = 0.0f;
    std::uint32_t lookAhead = 48;
    std::uint32_t holdSamples = 960;
    std::int32_t holdCount = 0;
    float envelope = 1.0f;
    double boxSum = 49.0;
    std::uint32_t boxIndex = 0;
    std::array<float, ringSize> delayLeft {};
    std::array<float, ringSize> delayRight {};
    std::array<float, ringSize> need {};
    std::array<float, ringSize> box {};
    std::array<std::uint32_t, ringSize> window {};
    std::uint32_t windowHead = 0, windowCount = 0;
    std::uint64_t sampleCount = 0;
    float reductionDb = 0.0f;
    // The state has been cleared since the mix last came to rest at 0.
    bool clearedAtRest = false;

private:
    void applyAmountLaw (float newAmount) noexcept;
    void clearState() noexcept;
};
} // namespace qv::fx::finish
