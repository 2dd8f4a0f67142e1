#pragma once

// The gesture host as the sequencer sees it: a busy flag that the sequencer
// raises while it schedules a tick for all tracks, and the snapshot of the
// gesture layers published for the audio thread (none until a plan is
// published). The FX-pad host lives beside it in the sequencer.

#include <atomic>
#include <cstdint>

namespace engine
{
namespace gesture
{
// The immutable gesture state published for the audio thread.
struct Snapshot
{
};

class Host
{
public:
    // The published snapshot, or null when none is published.
    const Snapshot* snapshot() const noexcept { return published.load (std::memory_order_acquire); }
    // Whether any gesture layer is engaged.
    bool engaged() const noexcept { return false; }

    std::atomic<std::uint8_t> busy { 0 };          // 1 while the sequencer reads the snapshot
    std::atomic<const Snapshot*> published { nullptr };
    std::uint64_t layerTime = 0;                    // the current layer time
    std::uint64_t publishedTime = 0;                // when the plan was last published
    std::uint64_t planHash = 0;                     // hash of the published plan's input
};
} // namespace gesture

namespace fxsend
{
// The four-send FX pad's host; the sequencer only holds it.
class FxPadHost
{
};
} // namespace fxsend
} // namespace engine
