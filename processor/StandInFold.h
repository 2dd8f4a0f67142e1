#pragma once

// Stand-in for the pattern fold of the step-editing views, which turns free
// notes into a track's 16 steps with note cycles, until its owner lands. The
// fold takes recorded notes in ticks of 1/240 step.

#include "engine/Step.h"

#include <array>
#include <cstdint>
#include <vector>

namespace compose
{
// A note of a take or a clip: start and length in ticks of 1/240 step.
struct Note
{
    std::uint32_t id = 0;
    std::int64_t start = 0;
    std::int64_t length = 1;
    std::int16_t pitch = 60;
    std::uint8_t velocity = 100;
};

namespace patternfold
{
constexpr std::int64_t kTicksPerStep = 240;

// What the fold writes into: the track's base note and its default note length.
struct Receiver
{
    int baseNote = 60;
    std::uint8_t defaultLength = 6;
};

struct Result
{
    bool ok = false;
    unsigned speed = 1;   // speed index
    unsigned length = 16; // steps
    unsigned passes = 1;
    std::array<engine::Step, 16> steps {};
};

// Folds the notes between two ticks into 16 steps; fails when they do not fit
// (more than eight passes).
Result fold (const std::vector<Note>& notes, std::int64_t spanStart, std::int64_t spanEnd, const Receiver& receiver, int option);
} // namespace patternfold
} // namespace compose

// Tests may stand in a fold of their own.
namespace standinfold
{
using Fold = compose::patternfold::Result (*) (const std::vector<compose::Note>&, std::int64_t, std::int64_t,
                                               const compose::patternfold::Receiver&, int);
extern Fold replacement;
} // namespace standinfold
