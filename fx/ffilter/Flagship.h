#pragma once

// The flagship FILTER's 64-value front panel: its defaults (and those of
// earlier versions, which older projects still hold) and its conversion into
// the dual filter's settings.

#include "fx/dual/DualFilter.h"

#include <array>

namespace qv::fx::ffilter
{
constexpr unsigned kValues = 64;

// Default of value i; 0 outside the panel.
float defaultSlot (unsigned i) noexcept;
// The default earlier versions wrote for value i.
float legacyDefaultSlot (unsigned i) noexcept;

// The dual filter's settings for the 64 front values; the LFOs already in out
// stay attached to their value indices.
void toDual (const std::array<float, kValues>& values, dual::Parameters& out) noexcept;
} // namespace qv::fx::ffilter
