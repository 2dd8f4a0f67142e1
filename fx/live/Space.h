#pragma once

// The spectral band ducker behind the finish stage's SPACE dynamics: it cuts
// the bands of its own signal in which a key signal is playing. Both the key
// and the signal are analysed, as mono, by a short-time Fourier transform that
// is only listened to (never resynthesised); the signal itself runs through a
// cascade of 24 bell filters set to the bands' gains, so nothing is delayed.
//
// Real time: prepare allocates the analysis buffers; reset, tick and
// carryLevelFrom never allocate, lock or throw.

#include <array>
#include <cstdint>
#include <vector>

namespace qv::fx::live
{
class Space
{
public:
    static constexpr unsigned kBands = 24;

    // Band centres: 40 Hz x 400^(i/23), 40 Hz to 16 kHz.
    static float bandHz (unsigned band) noexcept;
    // 0.5 x 200^knob ms: 0.5 to 100 ms.
    static float attackMsOf (float knob) noexcept;
    // 250 ms when automatic, else 20 x 50^knob ms: 20 ms to 1 s.
    static float releaseMsOf (float knob, bool automatic) noexcept;

    void prepare (double sampleRate);
    void reset() noexcept;
    // One stereo sample in place; keyLeft and keyRight count only when keyed.
    void tick (float& left, float& right, float keyLeft, float keyRight, bool keyed) noexcept;
    // Takes over another engine's levels and gains when both run at the same rate.
    void carryLevelFrom (const Space& other) noexcept;

    // Written by the owner at every control update.
    float depth = 0.0f;      // 0..1; 0 lets the engine fall idle
    float attackMs = 0.0f;   // key envelope times
    float releaseMs = 0.0f;
    float character = 0.0f;  // 0..1: how much the own sound's spectral peaks are spared

    // Read by the owner.
    bool idle = true;
    float reductionDb = 0.0f; // the deepest band cut, dB (0 or negative)

    double rate = 48000.0;
    std::uint32_t size = 0; // analysis frame N
    std::uint32_t hop = 0;  // N / 4
    bool keyed = false;

    std::array<float, kBands> keyLevel {}, ownLevel {}, gain {};
    std::array<float, kBands> rampValue {}, rampTarget {}, rampStep {};

private:
    struct Band
    {
        float g = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 0.3846154f;
        std::array<float, 4> state {}; // s1, s2 left; s1, s2 right
        std::uint32_t lowBin = 0, highBin = 0;
        float centreBin = 0.0f;
    };

    void feed (float key, float own) noexcept;
    void frame() noexcept;
    void analyse() noexcept;
    void fft() noexcept;
    void fallIdle() noexcept;

    std::array<Band, kBands> bands {};
    std::vector<float> window, keyRing, ownRing, re, im, cosTable, sinTable;
    std::vector<std::uint32_t> reversed;
    std::array<float, kBands> keyPower {}, ownPower {};
    std::uint32_t ringPosition = 0, hopCount = 0, silentCount = 0;
};
} // namespace qv::fx::live
