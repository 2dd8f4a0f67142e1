#pragma once

// The groove: per-step timing, level and gate offsets that the sequencer lays over
// a pattern. A groove state makes one field per pattern iteration; each track
// reads the field through its response, which scales how much of the groove it
// takes.
//
// For now every groove is straight: fields hold no offsets, so steps keep their
// time, velocity and gate. The record layouts are fixed already because the
// sequencer keeps them by value.

#include <array>
#include <cstdint>

namespace engine
{
namespace groove
{
constexpr unsigned kSteps = 16;

// How strongly one track follows the groove (1 = fully).
struct Response
{
    float timing = 1.0f;
    float level = 1.0f;
    float gate = 1.0f;
};
static_assert (sizeof (Response) == 12);

// The groove of one pattern iteration: per step an offset in steps, a level
// offset and a gate offset (0 = unchanged).
struct Field
{
    std::array<float, kSteps> timing {};
    std::array<float, kSteps> level {};
    std::array<float, kSteps> gate {};
};
static_assert (sizeof (Field) == 192);

// The groove settings. The sequencer keeps two copies and a selector; it reads
// the copy the selector names.
struct State
{
};

// Where one step lands and how it plays.
struct Placement
{
    double offset = 0.0;  // in steps
    float velocity = 1.0f; // velocity factor
    float gate = 1.0f;     // gate factor
};

// The default response of groove index 0..7 (the sequencer fills its eight with
// these); larger indices answer as index 7.
Response defaultResponse (std::uint32_t index);

// The per-step offsets of one pattern iteration. Deterministic in its arguments.
Field field (const State& state, std::uint64_t iteration, std::uint64_t seed);

// The placement of `step` (taken modulo 16) for one response.
Placement place (const Field& field, const State& state, const Response& response, std::uint32_t step,
                 double secondsPerStep);
} // namespace groove
} // namespace engine
