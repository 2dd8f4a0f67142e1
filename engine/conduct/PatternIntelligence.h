#pragma once

// How the conductor reads a pattern: the metrical weight of a step, how well a
// rewrite kind suits a role, the role of a track guessed from its machine, and
// the analysis of up to 16 steps (which hits carry the pattern, which are
// ornaments, its period, syncopation and anticipations). Pure functions.

#include "engine/conduct/Plan.h"

#include <array>
#include <cstdint>

namespace engine::conductpattern
{
// The reading of one step. On an empty step only weight and crowd are set.
struct StepReading
{
    float weight = 0.0f;   // metrical weight, adjusted for the role on a hit
    float support = 0.0f;  // how regularly the step's place in the period sounds
    float keep = 0.0f;     // how much the hit matters, 0..1
    float spare = 0.0f;    // how expendable it is, 0..1
    float push = 0.0f;     // anticipation strength into an empty stronger step
    float crowd = 0.0f;    // density of the four neighbours
    float hold = 0.0f;     // keep, raised for a protected downbeat
    float anchor = 0.0f;   // soft three-way split of keep ...
    float body = 0.0f;
    float ornament = 0.0f;
};

struct PatternIntelligence
{
    Role role = Role::Unknown;
    std::uint32_t length = 16;     // steps analysed, 1..16
    float density = 0.0f;
    float periodicity = 0.0f;      // best self-similarity ratio found
    float syncopation = 0.0f;      // syncopated hits / hits
    float anchorKeep = 0.0f;       // mean keep of the anchor steps
    std::uint32_t period = 0;      // 0, 2, 3, 4, 6 or 8
    std::uint8_t backbeat = 0;
    bool downbeat = false;         // the first step is a protected anchor
    std::array<StepReading, 16> steps {};
};

// Metrical weight of a step position.
float gravity (unsigned step) noexcept;

// How well a rewrite kind suits a role; 0 for NONE and unknown kinds.
float suitability (Role role, Kind kind) noexcept;

// The role of a track from its current machine's name ("--" for an empty
// slot), whether that machine is pitched and the track's base note.
Role roleFromMachine (const char* machineName, bool pitched, std::uint8_t note) noexcept;

// Reads the first `length` steps (0 read as 1, at most 16). A given role of 7 is
// inferred from the pattern.
PatternIntelligence analyse (const std::array<Event, 16>& steps, unsigned length, Role role) noexcept;
} // namespace engine::conductpattern
