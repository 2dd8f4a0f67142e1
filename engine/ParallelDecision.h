#pragma once

// Whether the next blocks render their tracks on the render pool's workers or
// inline on the audio thread. A quiet project stays on one thread; a busy one
// spreads over the workers and stays spread for at least eight seconds. The
// audio processor keeps one of these beside its pool and asks it after every
// block piece.

#include <cstdint>

namespace engine
{
class RenderPool;

// KAVRO_PARALLEL read as a pin: exactly "always" gives 1, exactly "never" -1,
// anything else (or null) 0.
std::int32_t parallelPinFrom (const char* text) noexcept;

// The process-wide pin, read from KAVRO_PARALLEL once, on first use.
std::int32_t parallelPin() noexcept;

struct ParallelDecision
{
    std::int32_t loadedStreak = 0; // consecutive loaded pieces while rendering inline
    std::int32_t holdBlocks = 0;   // pieces during which parallel work may not be switched off
    float peakLoad = 0.0f;         // decaying peak of the load while rendering in parallel

    // After each piece, on the audio thread: load is the piece's rendering time
    // over its duration, seconds its duration. Switches the pool's parallel runs.
    void decideParallel (RenderPool& pool, double load, double seconds) noexcept;

    // The same with the pin given (1 always, -1 never, 0 decide by load).
    void decideParallel (RenderPool& pool, double load, double seconds, std::int32_t pinned) noexcept;
};
} // namespace engine
