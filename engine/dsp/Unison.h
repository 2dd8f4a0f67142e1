#pragma once

#include <cstdint>

namespace engine::deep
{
// One voice of a unison stack.
struct UnisonSlot
{
    float detune = 0.0f; // -1..1, scaled by the machine's detune amount
    float pan = 0.0f;    // -1..1
    float phase = 0.0f;  // start phase 0..1
    float gain = 1.0f;
};

// Fills n slots: detunes spread over -1..1 with the outer voices moving out
// faster, pans alternating left and right with the width of each voice's
// detune (a middle voice of an odd count stays centred), gains 1 / sqrt(n) and
// start phases hashed from the seed, so one machine always lays its voices out
// the same way. n = 0 writes nothing.
void unisonLayout (std::uint32_t n, UnisonSlot* slots, std::uint32_t seed) noexcept;
} // namespace engine::deep
