#pragma once

// The evolution pass over the eight tracks of a shell: tracks that wandered
// further than their allowances are brought home one change at a time, and at
// the start of an epoch the groove grows by mutations drawn over all tracks
// together, each judged by how it moves the whole groove towards its activity
// target within the shared distance.

#include "engine/evolution/Pattern.h"

#include <array>
#include <cstdint>

namespace engine
{
namespace evolution
{
constexpr unsigned kTracks = 8;

using Patterns = std::array<Pattern, kTracks>;

// The evolution settings of a shell (saved with the project).
struct GlobalState
{
    float evolve = 0.0f;  // 0..1: how far the patterns may wander; 0 keeps every track at home
    float density = 0.0f; // -1..1: thinner or fuller than the baselines
    float mutate = 0.25f; // 0..1: change per epoch and allowed distance
    float pitch = 0.0f;   // 0..1
    float timing = 0.15f; // 0..1
    float feel = 0.0f;    // -1..1
    Every every = 2;      // every 4 bars
    float relate = -0.2f; // -1..1
    std::array<float, kTracks> depth { 0.1f, 0.4f, 0.75f, 0.9f, 0.7f, 0.8f, 0.6f, 0.85f }; // 0 keeps a track out
    std::array<float, kTracks> pitchTrack { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
};

// What the driver tells one pass.
struct Context
{
    std::uint64_t seedA = 0;
    std::uint64_t seedB = 0;
    std::uint64_t epoch = 0;     // number of the epoch (or evolve-now request) the pass belongs to
    float tempo = 120.0f;        // BPM
    std::uint8_t atEpoch = 1;    // growth allowed, more homing, memory decays
    std::uint8_t now = 0;        // asked for by an evolve-now request
};

// Per track how many changes the pass made recently.
struct Memory
{
    std::array<float, kTracks> recent {};
};

struct Outcome
{
    std::uint32_t grown = 0;
    std::uint32_t homed = 0;
    float before = 0.0f;
    float after = 0.0f;
    float allowed = 0.0f;
    std::array<std::uint8_t, kTracks> perTrack {};
};

// Total distance the eight tracks may have from their baselines.
float allowedDistance (const GlobalState& s) noexcept;
// Distance one track may have (track taken modulo 8).
float trackAllowance (const GlobalState& s, unsigned track) noexcept;
// Sum of the eight patterns' distances, whatever their depth.
float distanceOf (const Patterns& patterns) noexcept;
// Growth mutations for one epoch, 0..10.
unsigned globalBudget (float rate, std::uint64_t seed) noexcept;
// The summed live activity the groove should have.
float activityTarget (const Patterns& patterns, const GlobalState& s) noexcept;

// One pass over the eight patterns. Allocates nothing; keeps one pattern-sized
// scratch copy (about 200 KB) on the calling thread's stack.
Outcome evolveGlobal (Patterns& patterns, const GlobalState& s, const Context& context, Memory& memory) noexcept;
} // namespace evolution
} // namespace engine
