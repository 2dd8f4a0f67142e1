#pragma once

// Shapes the brightness and level of a track's sample layer by the note's
// velocity: the part of the signal above its own dominant frequency is raised
// or lowered, the part below stays. The split follows the dominant frequency,
// estimated from the power of the signal and of its first difference.

#include <cstdint>

namespace engine
{
struct VelocityTone
{
    float sampleRate = 48000.0f;  // the rate it was last set up for (at least 8000)
    float coef = 0.17f;           // one-pole coefficient of the split filter
    float coefTarget = 0.17f;
    float coefGlide = 0.005f;     // glide of coef per sample
    float gainGlide = 0.007f;     // glide of gain per sample
    float detectGlide = 0.001f;   // smoothing of the two power detectors
    float gain = 1.0f;            // gain of the part above the split
    float gainTarget = 1.0f;
    float lowL = 0.0f;
    float lowR = 0.0f;
    float power = 0.0f;           // smoothed power of the mid signal
    float slopePower = 0.0f;      // smoothed power of its first difference
    float lastMid = 0.0f;
    std::uint32_t counter = 0;    // samples processed

    // In place.
    void process (float* left, float* right, std::uint32_t frames) noexcept;
};
} // namespace engine
