#pragma once

// The drum machines' built-in drum presets: per machine kind a set of named
// sounds, each eight knob bytes for panel 0. Several compact voices answer their
// factory-preset operations from here. Constant data; safe from any thread.

#include "engine/Machine.h"

#include <cstdint>

namespace engine
{
namespace drumpresets
{
// The number of presets of a machine kind; 0 for a kind without a set.
unsigned count (std::uint16_t kind) noexcept;

// The name of preset i; the empty text past the end or for a kind without a set.
const char* name (std::uint16_t kind, unsigned index) noexcept;

// `base` with bytes 0..7 replaced by preset i's knobs; `base` unchanged past the
// end or for a kind without a set.
Wide preset (std::uint16_t kind, unsigned index, const Wide& base) noexcept;
} // namespace drumpresets
} // namespace engine
