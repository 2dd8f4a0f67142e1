#pragma once

// Gesture input and the pure gesture functions the tracks and the shell use:
// what each track hands to gesture planning (TrackInput), the whole input of a
// plan (Input), its key, the plan itself, and the pass evaluation that turns
// the published snapshot into step edits for one track.
//
// The plan records what it was built from; the pass evaluation produces edits
// only for layers whose shapes it knows, which so far is none: an engaged
// layer claims its tracks (so the conductor leaves them alone) without
// changing their steps.

#include "engine/GestureHost.h"
#include "engine/Step.h"

#include <array>
#include <cstdint>
#include <memory>

namespace engine
{
namespace gesture
{
// A musical key in one word: bits 0..11 the pitch-class set, bits 12..15 the
// root pitch class, bit 16 set when the key was found from notes.
struct Key
{
    std::uint32_t word = 0xFFF;

    std::uint16_t pitchClasses() const noexcept { return (std::uint16_t) (word & 0xFFFu); }
    unsigned root() const noexcept { return (word >> 12) & 0xFu; }
    bool found() const noexcept { return ((word >> 16) & 1u) != 0; }
};

// One track's part of a gesture input.
struct TrackInput
{
    std::uint8_t eligible = 0;
    std::uint8_t gestureClass = 0;
    std::uint8_t classFlag = 0;
    std::uint8_t pitched = 0;
    std::uint8_t length = 16;
    std::uint8_t speed = 1;
    std::uint16_t ticksPerStep = 6;
    std::uint8_t position = 0;
    std::int16_t rootNote = 60;
    std::uint8_t noteLength = 6;
    std::uint8_t classFive = 0;
    std::array<Step, kPatternSteps> steps {};
};

// The eight tracks' input and the key; large, so built on the heap.
struct Input
{
    Input() = default;

    std::array<TrackInput, 8> tracks {};
    Key key {};
};

// An immutable plan: what the passes follow until the next one is published.
struct Plan
{
    std::uint64_t inputHash = 0;
    Key key {};
    std::array<std::uint8_t, 8> eligible {};
    std::array<std::uint8_t, 8> gestureClass {};
    Layers layers {};
    Masks masks {};
};

// One step edit: the loop position whose step is the source (top bit set: the
// edited position itself), then what changes (0xFF / -128: unchanged).
struct Edit
{
    std::uint8_t source = 0x80;
    std::uint8_t trig = 0xFF;
    std::uint8_t velocity = 0xFF;
    std::uint8_t ratchet = 0xFF;
    std::int8_t micro = -128;
};

// What one pass evaluation gives a track.
struct Result
{
    std::uint16_t mask = 0;                 // loop positions that carry an edit
    std::array<Edit, kPatternSteps> edits {};
    std::array<float, kPatternSteps> leans {};
};

// 64-bit hash of the input: its key and every eligible track's header and steps.
std::uint64_t hashInput (const Input& input) noexcept;

// A new plan from the input and the effective layers.
std::shared_ptr<const Plan> buildPlan (const Input& input, const Layers& layers, const Masks& masks,
                                       const std::shared_ptr<const SavedLanes>& saved);

namespace harmony
{
// The key of the pitched eligible tracks' sounding notes; all twelve pitch
// classes (not found) when no note sounds.
Key estimateKey (const Input& input) noexcept;
} // namespace harmony

// The layer in effect for a track: the highest-numbered layer in use that names
// the track, else the highest-numbered one in use that acts on all tracks; -1 none.
int effectiveSlot (const Layers& layers, unsigned track) noexcept;
inline int effectiveSlot (const Snapshot& snapshot, unsigned track) noexcept
{
    return effectiveSlot (snapshot.layers, track);
}

// Evaluates the layers for one pass of a track; answers whether they produce
// anything (edits or leans) for it.
bool evaluatePass (const Snapshot& snapshot, unsigned track, std::uint64_t ticks, std::uint32_t ticksPerStep,
                   std::uint8_t loopLength, const std::array<Step, kPatternSteps>& steps, Result& result) noexcept;

// Applies one edit to a step in place.
void applyEdit (const Edit& edit, Step& step) noexcept;

// The gesture class of a track (0 none) from its machine's role hint (7 without
// a machine), whether it is pitched, its name ("--" without a machine), the
// changed steps that carry an arp or a chord and the changed steps. Sets flag
// when every changed step is harmonic.
std::uint8_t classOf (int roleHint, bool pitched, const char* name, int harmonic, int changed,
                      std::uint8_t& flag) noexcept;
} // namespace gesture
} // namespace engine
