#pragma once

// Editing a step's note cycle: making a pass, writing one field into a pass or
// the step, and the edit object that lets an editor change the step as a pass
// plays it and then writes back only what changed.

#include "engine/Step.h"

namespace engine::notecycle
{
// Whether a pass number addresses one of the eight passes (else the step itself).
constexpr bool isPass (int pass) noexcept { return pass >= 1 && pass <= (int) kPasses; }

// Gives an unset pass the pass defaults, the step's pitch held to -24..24 and an
// empty mask; a set pass is left alone. Answers the pass.
Pass& makePass (Step& step, int pass) noexcept;

// Pass 1..8: makes the pass if unset, then its pitch = rel held to -24..24.
// Any other pass: the step's pitch = rel held to -127..127.
void setPitch (Step& step, int pass, int rel) noexcept;

// Pass 1..8: makes the pass if unset (its mask then holds only the chord bit) or
// adds the bit, and stores the intervals; otherwise into the step's chord.
void setChord (Step& step, int pass, const std::array<std::int8_t, 3>& chord) noexcept;

// One field by its Field bit (velocity, micro, length, accent, slide and the
// ratchet fields): into the pass as setChord does, or into the step.
void setValue (Step& step, int pass, std::uint16_t bit, int value) noexcept;

// The notes a step or pass sounds: its pitch and each interval in use.
int noteCount (const std::array<std::int8_t, 3>& chord) noexcept;

class Edit
{
public:
    // pass 1..8 edits that pass (the working copy starts as the step plays
    // there); any other value edits the step itself.
    Edit (Step& step, int pass);

    // What the caller changes: the working copy for a pass, else the step.
    Step& value() noexcept { return pass == 0 ? step : working; }
    int passNumber() const noexcept { return pass; }

    // Writes the fields that changed since the edit began (or was last
    // committed) into the pass; the trig, condition and arpeggiator fields go
    // into the step. Does nothing for the step itself.
    void commit() noexcept;

private:
    Step& step;
    int pass = 0;
    Step working {};
    Step before {};
};
} // namespace engine::notecycle
