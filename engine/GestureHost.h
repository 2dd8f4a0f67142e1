#pragma once

// The gesture host as the sequencer sees it: the four gesture layers, the
// saved lanes, the published plan, and the snapshot of all of that which the
// audio thread reads. The sequencer raises `busy` while it schedules a tick for
// all tracks and reads the snapshot; a publisher swaps in a new snapshot and
// frees the old one only once `busy` has dropped, so the audio thread never
// sees a freed snapshot and never waits. The FX-pad host lives beside it in
// the sequencer.
//
// Layers, lanes and publication are written off the audio thread (by the
// gesture service, one thread at a time); the audio thread only reads
// `snapshot()`.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace engine
{
namespace gesture
{
struct Plan;

// One gesture layer as the planning and the passes see it.
struct Layer
{
    std::uint8_t state = 0;   // 1: in use
    std::uint8_t tracks = 0;  // bit t: the layer acts on track t; 0: on all tracks
    std::uint8_t shape = 0;   // what the layer does to the steps (the gesture's own)
    std::uint8_t amount = 0;  // 0..127
    std::array<std::uint8_t, 4> key {}; // the layer's key: pitch-class set (16 bits), root, flag

    bool operator== (const Layer&) const = default;
};
using Layers = std::array<Layer, 4>;
using Masks = std::array<std::uint8_t, 4>;

// One saved gesture lane: its curves, then the word and bytes that enter the
// plan hash.
struct SavedLane
{
    std::array<float, 16> curves {};
    std::uint64_t word = 0;
    std::array<std::uint8_t, 8> bytes {};
};
using SavedLanes = std::array<SavedLane, 4>;

// The immutable gesture state published for the audio thread.
struct Snapshot
{
    Layers layers {};
    Masks masks {};
    std::shared_ptr<const Plan> plan;
    std::uint64_t time = 0;
};

class Host
{
public:
    Host();
    ~Host();
    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    // Audio thread: the published snapshot, or null when none is published.
    const Snapshot* snapshot() const noexcept { return published.load (std::memory_order_seq_cst); }

    // Whether any gesture layer is engaged (in use).
    bool engaged() const noexcept;
    // Publishes the current layers with the given time, keeping the plan.
    void republishLayers (std::uint64_t time);
    // The four effective layers, with one mask byte per layer.
    Layers effective (Masks& masksOut) const noexcept;
    std::shared_ptr<const SavedLanes> savedShared() const noexcept { return saved; }
    std::shared_ptr<const Plan> plan() const noexcept { return currentPlan; }
    // Makes a plan current for the audio thread and records its input hash and time.
    void publish (std::shared_ptr<const Plan> plan, std::uint64_t inputHash, std::uint64_t time);

    std::atomic<std::uint8_t> busy { 0 };           // 1 while the sequencer reads the snapshot
    Layers layers {};                               // written by the gesture layers' owner
    Masks masks {};
    std::shared_ptr<const SavedLanes> saved;
    std::uint64_t layerTime = 0;                    // the current layer time
    std::uint64_t publishedTime = 0;                // when the plan was last published
    std::uint64_t planHash = 0;                     // hash of the published plan's input

private:
    void swapIn (std::shared_ptr<const Snapshot> next);

    std::atomic<const Snapshot*> published { nullptr };
    std::shared_ptr<const Snapshot> current;        // keeps the published snapshot alive
    std::shared_ptr<const Plan> currentPlan;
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
