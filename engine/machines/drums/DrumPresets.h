#pragma once

// The built-in presets of the drum and percussion machine kinds that keep a
// short list of named sounds of their own. A preset fixes the first eight or
// sixteen wide bytes of its machine (the first panel, or the first two) and
// leaves every other byte as the machine's defaults have it. The table is
// constant data; the functions are pure and may be called from any thread.

#include <array>
#include <cstdint>

namespace engine
{
namespace drumpresets
{
// The number of presets of a machine kind; 0 for a kind without presets.
unsigned count (std::uint16_t kind) noexcept;

// Preset i's name; "" for a kind without presets or an index past the end.
const char* name (std::uint16_t kind, unsigned index) noexcept;

// The defaults with their leading bytes replaced by preset i's knob bytes; the
// defaults unchanged for a kind without presets or an index past the end.
std::array<std::uint8_t, 328> preset (std::uint16_t kind, unsigned index, const std::array<std::uint8_t, 328>& defaults) noexcept;
} // namespace drumpresets
} // namespace engine
