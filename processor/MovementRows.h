#pragma once

// The rows the movement editor puts in the eight encoder columns of the
// controller, laid out from the knob's column towards the far side.

#include <array>
#include <cstdint>

namespace qv::push2
{
enum MovementRole : std::uint8_t
{
    roleNone = 0,
    roleKnob = 1,
    roleAmount = 2,
    roleTilt = 3,     // TILT or SLOPE
    roleLength = 4,   // LENGTH, DECAY or SPEED
    roleTrigger = 5,  // TRIGGER or SPD ENV
    roleTime = 6,     // SPD TIME or stop muted
    roleShape = 7,
    rolePhase = 8
};

using MovementRow = std::array<std::uint8_t, 8>;

// Envelopes, fast LFOs and the rate-mode slot.
MovementRow generalLayout (int column) noexcept;
// Slow LFOs; the controller uses the form without the trigger row.
MovementRow lfoLayout (int column, bool triggerRow) noexcept;
} // namespace qv::push2
