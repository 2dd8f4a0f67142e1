#pragma once

// What the interaction analyser says about one track every 64 samples, and the
// 24-band scale it measures on (shared with the mask layers).

#include <array>
#include <cstdint>

namespace qv::fx::interaction
{
constexpr unsigned kBands = 24;

// Band i is centred on 40 Hz x 450^(i/23): 40 Hz to 18 kHz. Bands 0..6 lie
// below 200 Hz, 7..15 below 2500 Hz, 16..23 above.
float bandHz (unsigned band) noexcept;
// The fractional band of a frequency; not clamped (20 Hz gives about -2.6).
float bandOf (float hz) noexcept;

// "SELF", "T1" ... "T8"; indexes above 8 read as 8. Static texts.
const char* sourceName (unsigned source) noexcept;

struct Descriptor
{
    float rms = 0.0f;        // of the mono signal, linear
    float peak = 0.0f;       // held peak, 120 ms decay
    float envelope = 0.0f;   // 1 ms attack, 40 ms release
    float onset = 0.0f;      // transient strength, 0 to below 1
    float low = 0.0f;        // shares of the band power under 200 Hz,
    float mid = 0.0f;        // under 2500 Hz
    float high = 0.0f;       // and above
    float centroid = 0.5f;   // power-weighted mean band / 23
    float spread = 0.3f;     // power-weighted deviation of the band / 6, at most 1
    std::array<float, kBands> bands {}; // smoothed band powers
};

// Stands for silence wherever a description is missing.
inline constexpr Descriptor g_silence {};
} // namespace qv::fx::interaction
