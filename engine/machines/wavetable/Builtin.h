#pragma once

// The wavetable machine's built-in tables as the factory presets use them: each
// entry is found by its exact preset name and lists the wide parameters that
// select it, as (value, wide index) pairs. A value is wider than a knob byte, so
// it is stored as a fine byte at its index and a coarse byte in the matching
// coarse-position parameter.
//
// No built-in tables exist yet, so no name finds an entry.

#include "engine/Machine.h"

#include <cstdint>
#include <vector>

namespace engine
{
namespace wavetable
{
namespace builtin
{
struct Item
{
    std::uint16_t value = 0;
    std::uint16_t index = 0; // wide index of the fine byte
};

struct Entry
{
    const char* name = "";
    bool ownMotion = false; // the entry brings its own motion settings
    std::vector<Item> items;
};

// The entry of that name (exact, case-sensitive), or null. Built once on first use.
const Entry* entryFor (const char* presetName);

// The wide index of the coarse byte that goes with a fine byte at `fineIndex`.
unsigned coarseIndexFor (unsigned fineIndex);

// Writes values[i] for the entry's item i: value mod 128 at the item's index and
// value / 128 (at most 127) at its coarse index. Items without a value, values
// without an item and indices outside the wide array are skipped.
void place (const Entry& entry, const std::vector<std::uint32_t>& values, Wide& wide);
} // namespace builtin

// Writes the standard motion settings of factory presets into the wide array.
void applyPresetMotion (Wide& wide, const char* presetName);
} // namespace wavetable
} // namespace engine
