#pragma once

// The kick engine's click: 24 pre-rendered bursts of band-limited noise centred
// from 1500 Hz to 7000 Hz (equal steps on a log scale), which the engine
// crossfades to reach any click tone. The bursts depend only on the sample rate
// and are made once per rate for the whole process, then shared read-only.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine
{
namespace monolith
{
constexpr unsigned kClickBands = 24;

// Samples per band at a rate: the smallest power of two of at least 1024 and
// at least 0.08 s (4096 at 44.1 and 48 kHz).
unsigned clickTableLength (float sampleRate) noexcept;

// The table for the rate, made on first request (which takes a while: one
// forward and 24 inverse transforms), otherwise the one made before. Band j
// holds values j x N to (j + 1) x N - 1. Takes a process-wide lock: call it
// where a sample rate is set, never while rendering.
std::shared_ptr<const std::vector<float>> clickTablesFor (float sampleRate);
} // namespace monolith
} // namespace engine
