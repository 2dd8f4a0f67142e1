#pragma once

// The settings of the convolve module: its mix first (above 0 makes it
// audible), then six words of its own and a flag.

#include <array>

namespace qv::fx::convolve
{
struct Parameters
{
    float mix = 0.0f;
    std::array<float, 6> values { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f };
    bool enabled = true;
};
} // namespace qv::fx::convolve
