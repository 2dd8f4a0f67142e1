#pragma once

// Prepared keys: per track and key (MIDI note 0..127) a set of parameter locks
// and a ratchet, so that every key can carry its own sound. A spread per track
// lets keys without locks of their own borrow those of prepared keys nearby,
// the nearer the more. The shell owns one store for its eight tracks.

#include "engine/Machine.h"

#include <array>
#include <cstdint>

namespace engine::prepared
{
constexpr unsigned kTracks = 8;
constexpr unsigned kKeys = 128;
constexpr unsigned kMaxSpread = 12;

using Locks = std::array<std::int16_t, kWideParams>;

struct PreparedKey
{
    std::uint8_t set = 0;  // 0: the key holds nothing
    Locks locks = [] {
        Locks l {};
        l.fill (-1);
        return l;
    }();
    std::uint8_t ratchet = 1; // the key's own ratchet, as a step's
    std::uint8_t rspan = 1;
    std::int8_t rspace = 0;
    std::uint8_t rfall = 0;
    std::uint8_t rcurve = 0;

    // Whether the key counts as set: a ratchet of 2 or more, or any lock.
    bool holdsSomething() const noexcept;
};

class Store
{
public:
    Store();

    // The entry of a track and key; the empty `outside` entry for a track
    // above 7 or a key outside 0..127.
    const PreparedKey& key (unsigned track, int note) const noexcept;

    // Writes one lock (-1 clears it; values above 127 are kept as 127) and
    // updates the key's set flag and the count of set keys. Ignored out of range.
    void setLock (unsigned track, int note, unsigned parameter, int value) noexcept;

    // The entry to write, `scratch` out of range; callers that change a key's
    // ratchet through it call recount afterwards.
    PreparedKey& keyForWrite (unsigned track, int note) noexcept;

    // Recomputes every key's set flag and `setCount`.
    void recount() noexcept;

    std::array<std::array<PreparedKey, kKeys>, kTracks> keys {};
    std::array<std::uint8_t, kTracks> on { 1, 1, 1, 1, 1, 1, 1, 1 };
    std::array<std::uint8_t, kTracks> spread {}; // 0..12 semitones
    PreparedKey outside {};                       // read for bad tracks and keys; never written
    PreparedKey scratch {};                       // written for bad tracks and keys
    std::uint32_t setCount = 0;
};

// The wide parameters a note of `key` on `track` triggers with: the base values
// (effective values without locks), then the key's own locks, or the borrowed
// locks of nearby prepared keys within the track's spread, and last the step
// locks, blended in by lockWeight (targets: each locked parameter's effective
// value with its lock, -1 for unlocked ones). Allocates nothing.
Wide resolve (const Wide& base, const Store& store, unsigned track, std::int16_t key, const Locks& targets, bool locksActive,
              float lockWeight) noexcept;

// The last step of resolve alone: step locks blended in by lockWeight.
void blendLocks (Wide& values, const Locks& targets, float lockWeight) noexcept;
} // namespace engine::prepared
