#pragma once

// What one track's effects may hear of the other tracks during a block: the
// engine's eight per-track feeds (each track's output and its analyser), the
// position of the current piece of work inside the block and the index of the
// track that hosts the reading effect. A View borrows everything it points to
// for one block and is handed around by value.

#include "fx/interaction/Descriptor.h"

#include <cstdint>

namespace qv::fx::interaction
{
class Analyzer;

// One track's entry: its left and right output for the block and its analyser,
// absent when nothing listens to that track in this block.
struct TrackFeed
{
    const float* left = nullptr;
    const float* right = nullptr;
    const Analyzer* analyzer = nullptr;
};

constexpr unsigned kTracks = 8;

struct View
{
    const TrackFeed* tracks = nullptr; // the eight feeds, or null for none
    std::uint32_t offset = 0;          // start of the current piece within the block, samples
    std::uint32_t self = 0;            // the track that hosts the reader

    bool empty() const noexcept { return tracks == nullptr; }

    // The description of track (0..7) at a sample of the current piece;
    // g_silence when there is no such track or nobody analyses it. Valid until
    // that analyser's next process, skip, reset or prepare.
    const Descriptor& descriptor (unsigned track, std::uint32_t position) const noexcept;
};
} // namespace qv::fx::interaction
