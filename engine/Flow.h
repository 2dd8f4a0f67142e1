#pragma once

// Flow turns a monophonic line into legato, slides, octave jumps and ghost
// doubles. It reads the track's 16 played steps around one step; its random
// choices are fixed hashes of the step, the pattern seeds and the track.

#include "engine/Step.h"

#include <array>
#include <cstdint>

namespace engine
{
namespace flow
{
struct Flow
{
    float accent = 0.0f;
    float slide = 0.0f;
    std::int8_t octave = 0;  // 0, +1 or -1
    std::int32_t target = -1; // the step slid into, -1 none
    float scale = 1.0f;      // steps to the slid-into note
    std::uint8_t hits = 0;   // 0, or 2 for a ghost double
};

// The 16 played steps of a track, by step index.
using Steps = std::array<const Step*, kPatternSteps>;

// How late (in track steps, times the flow's timing amount) a note on each
// position of a beat lands.
extern const float lateness[4];

// Flow of step s with amount x (0..1); `lengths` holds the 16 note lengths in
// steps (negative for a tie) or is null. Every pointer in `steps` must be set.
Flow resolve (const Steps& steps, std::uint32_t s, float x, std::uint32_t seedA, std::uint32_t seedB, std::uint32_t track,
              const float* lengths) noexcept;
} // namespace flow
} // namespace engine
