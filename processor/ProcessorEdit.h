#pragma once

// The editing state the Processor keeps beside the current graph: the stamp
// tool's source and the step clipboard, the condition randomiser, the pending
// ratchet, the step editors and the encoder accumulators, the arp DNA.
// Included only by the editing topic files and their tests.

#include "engine/ArpDna.h"
#include "engine/ConditionRandom.h"
#include "engine/Step.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace editing
{
inline bool validStep (int track, int step) noexcept { return track >= 0 && track < 8 && step >= 0 && step < 16; }

// Whole detents of `size` taken out of a turn accumulator, the rest kept.
inline int takeDetents (float& turn, float size) noexcept
{
    int n = 0;
    for (; turn >= size; turn -= size)
        ++n;
    for (; turn <= -size; turn += size)
        --n;
    return n;
}

// Appends a note to a track's held-note list; a seventeenth drops the oldest.
inline void holdKey (engine::Track& track, std::int16_t note) noexcept
{
    auto& keys = track.keyList;
    if (track.keyCount >= engine::Track::kKeyList)
    {
        std::copy (keys.begin() + 1, keys.end(), keys.begin());
        track.keyCount = engine::Track::kKeyList - 1;
    }
    keys[track.keyCount++] = note;
    track.heldKeys = track.keyCount;
}

// Removes the most recent entry equal to note (later entries shift down);
// false when the note was not in the list.
inline bool dropKey (engine::Track& track, std::int16_t note) noexcept
{
    auto& keys = track.keyList;
    for (std::uint32_t i = track.keyCount; i-- > 0;)
        if (keys[i] == note)
        {
            std::copy (keys.begin() + i + 1, keys.begin() + track.keyCount, keys.begin() + i);
            keys[--track.keyCount] = 0;
            track.heldKeys = track.keyCount;
            return true;
        }
    return false;
}
} // namespace editing

// One step with everything that belongs to it: the step record, its step
// stage locks and its note stage locks. Published whole and never changed
// afterwards, so a reader sees either the old or the new record.
struct Processor::StepRecord
{
    bool hasSource = false;
    std::uint16_t machine = 0;
    std::uint32_t track = 0;
    std::uint32_t step = 0;
    engine::Step record {};
    Graph::LockRecord stageLocks[Graph::kStageParams] {};
    float noteStageLocks[engine::notecycle::kPasses][Graph::kStageParams] {};
};

struct Processor::EditState
{
    // Capture slot and clipboard: pointers into a small pool of records.
    // Every exchange happens under the edit lock; a record is filled while it
    // is unpublished and then published by swapping the pointer.
    static constexpr int kRecords = 3;
    std::array<StepRecord, kRecords> records {};
    const StepRecord* capture = nullptr;
    const StepRecord* clipboard = nullptr;
    bool clipboardFilled = false;

    // Trig conditions.
    engine::condition::Randomiser randomiser {};
    std::uint32_t movementRandom = 0x9E3779B9u;
    std::atomic<int> conditionEditorStep { -1 };
    std::atomic<bool> holdEditorOpen { false };
    float kindTurn = 0.0f, ankTurn = 0.0f, holdTurn = 0.0f;

    // Ratchets.
    std::array<std::uint8_t, 5> pendingRatchet {}; // count, space, fall, curve, span
    bool pendingValid = false;
    juce::Random ratchetRandom;
    std::atomic<int> ratchetEditorStep { -1 }, ratchetEditorKey { -1 }, ratchetEditPass { 0 };
    std::atomic<int> ratchetNotePass { -1 }; // the note editor's pass on the same step when the editor opened
    float countTurn = 0.0f, curveTurn = 0.0f, spanTurn = 0.0f, spaceTurn = 0.0f, fallTurn = 0.0f;
    float tailKindTurn = 0.0f, tailAnkTurn = 0.0f, tailFromTurn = 0.0f;

    // Step editors and held states of the controller pages.
    std::atomic<int> heldStep { -1 };
    bool heldStepEdited = false;
    std::atomic<int> noteEditorStep { -1 }, noteEditorPass { 0 };
    std::atomic<int> lockPass { -1 }; // order position the note edits address, -1 the step itself
    std::array<float, 8> noteTurns {};
    int notePageMode = 0; // 0 notes, 1 arp, 2 cycle
    bool notePageShown = true;

    // Arpeggiator.
    std::array<engine::arp::Dna, 8> dna {};
    std::uint64_t arpSeed = 0;
    std::array<float, 8> arpTurns {};
    std::atomic<bool> stepLocksChanged { false };
};

// A condition kind stepped by detents, held to 0..16; on the first track KICK
// and NO KICK are stepped over in the turning direction.
std::uint8_t steppedConditionKind (int track, int kind, int detents) noexcept;

// A random ratchet drawn from the generator: count, space, fall, curve, span.
std::array<std::uint8_t, 5> rollRatchet (juce::Random& random);
// The span of a rolled ratchet: (a + count + 2) / (a + 3), held to 1..16.
int rolledRatchetSpan (int a, int count) noexcept;
