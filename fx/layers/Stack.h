#pragma once

// The mask layers' send stack: the band solver's settings as last published and
// its records, one per unit of the processor's sample clock, of how much each
// track's mask layer covers each later track (read by the layer hits of the
// engine shell). A graph holds one by value.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::fx::layers
{
constexpr unsigned kTracks = 8;

// Settings shared with the solver that published them.
struct Settings
{
};

struct Record
{
    std::uint64_t unit = ~0ull; // the clock unit the cover belongs to; all ones: none
    std::array<std::array<float, kTracks>, kTracks> cover {}; // [earlier track][track]
};

class Stack
{
public:
    std::shared_ptr<const Settings> settings;
    std::vector<Record> records;
};
} // namespace qv::fx::layers
