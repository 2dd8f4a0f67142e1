#pragma once

// Listens to one track's output and describes it to the effects of the other
// tracks: a bank of 24 band-pass filters and a few envelope followers, condensed
// into a Descriptor every 64 samples. Within a block readers see, at each
// sample, the latest description made at or before it.
//
// Real time: prepare allocates (the block's history); process, skip, reset and
// the reads never do. One writer (the track's own render task), readers only
// after it has finished the block.

#include "fx/finish/Svf.h"
#include "fx/interaction/Descriptor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::fx::interaction
{
class Analyzer
{
public:
    static constexpr std::uint32_t kHop = 64;

    void prepare (double sampleRate, std::uint32_t largestBlock);
    void reset() noexcept;
    void process (const float* left, const float* right, std::uint32_t n) noexcept;
    void skip (std::uint32_t n) noexcept;
    const Descriptor& at (std::uint32_t position) const noexcept;
    void describe() noexcept;

    float sampleRate = 48000.0f;
    std::array<finish::Svf, kBands> filters {};
    std::array<float, kBands> bandPower {};
    std::array<float, kBands> previousBands {};
    float envelopeFast = 0.0f, envelopeSlow = 0.0f, hold = 0.0f, meanSquare = 0.0f, fluxSmooth = 0.0f;
    float bandRise = 0.0f, bandFall = 0.0f;
    float fastRise = 0.0f, fastFall = 0.0f;
    float slowRise = 0.0f, slowFall = 0.0f;
    float holdDecay = 0.0f;
    float meanCoef = 0.0f;
    std::array<float, 2> shapeState { 0.5f, 0.3f }; // last centroid and spread
    std::uint32_t silentRun = 0;
    std::uint32_t hop = 0;
    Descriptor current {};
    std::vector<Descriptor> history;
    std::vector<std::uint32_t> positions;
    Descriptor blockStart {};
    std::int32_t count = 0;
};
} // namespace qv::fx::interaction
