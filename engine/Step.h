#pragma once

// One step of a track's 16-step pattern, the note-length table and the loop
// mapping that turns the sequencer's track-step counter into a step index.
// The sequencer, the track, evolution, the conductor, the project state and the
// editors all share this one record; it is copied whole.

#include "engine/NoteCycle.h"

#include <array>
#include <cstdint>

namespace engine
{
constexpr unsigned kPatternSteps = 16;

namespace condition
{
// A trig condition: kind 0 = none, 1..16 the condition kinds; a is a
// percentage 1..99 (chance and the energy kinds), n a cycle length 2..16 and
// k the pass 1..n (play and skip).
struct Condition
{
    std::uint8_t kind = 0;
    std::uint8_t a = 50;
    std::uint8_t n = 4;
    std::uint8_t k = 4;

    bool operator== (const Condition&) const = default;
};

// A condition as readers take it: a clamped to 1..99, n to 2..16, k to 1..n.
Condition clamped (Condition c) noexcept;
} // namespace condition

struct Step
{
    std::uint8_t trig = 0;        // 0/1: the step triggers a note
    std::uint8_t velocity = 100;  // 0..127
    std::int8_t micro = 0;        // -64..63, 1/128 of a track step, negative = early
    std::array<std::int16_t, notecycle::kLocks> locks = notecycle::detail::unlocked(); // -1 = unlocked, else 0..127
    condition::Condition cond {};
    std::uint8_t ratchet = 1;     // 1..32 hits; 0 and 1 are a plain note
    std::uint8_t rspan = 1;       // 1..16 track steps the hits spread over; 0 reads as 1
    std::int8_t rspace = 0;       // -64..63 spacing curve of the hits, 0 = even
    std::uint8_t rfall = 0;       // 0..127 velocity fall over the hits
    std::uint8_t rcurve = 0;      // 0 linear fall, 1 exponential fall, 2 rise; above 2 reads as 2
    condition::Condition rtail {};
    std::uint8_t rfrom = 2;       // 2..32: first hit (from 1) the tail condition governs
    std::uint8_t accent = 0;      // 0..127
    std::uint8_t slide = 0;       // 0..127
    std::int8_t pitch = 0;        // -127..127 semitones from the track's base note
    std::uint8_t len = 0xFF;      // 0..20 note-length index; top bit set = the track's default
    std::int8_t arp = -1;         // -1 the track's setting, 0 off, 1 on
    std::array<std::int8_t, 8> arpl { -1, -1, -1, -1, -1, -1, -1, -1 }; // RATE, OCTAVES, PATH, STRIDE, GATE, ACCENT, FEEL, ROTATE
    std::array<std::int8_t, 3> chord {}; // 0 = empty, else -48..48 semitones from pitch
    notecycle::Cycle cycle {};

    bool operator== (const Step&) const = default;

    // Readers that apply the limits of the fields.
    unsigned ratchetHits() const noexcept { return ratchet < 1 ? 1u : (ratchet > 32 ? 32u : ratchet); }
    unsigned ratchetSpan() const noexcept { return rspan < 1 ? 1u : (rspan > 16 ? 16u : rspan); }
    unsigned ratchetCurve() const noexcept { return rcurve > 2 ? 2u : rcurve; }

    // Note-length index 0..20 with the track's default index for a length whose
    // top bit is set; an index above 20 counts as 6.
    unsigned lengthIndex (std::uint8_t trackDefault) const noexcept;

    // Toggles the note rel (in the pitch's semitones) in the chord: the pitch
    // itself changes nothing, an interval already held is cleared, a new one
    // takes the first empty slot. False when the interval lies outside
    // -127..127 or no slot is free: a step holds at most four notes.
    bool toggleChordNote (int rel) noexcept;

    // The arpeggiator switch, with the track's own "arp" setting for -1.
    bool arpOn (std::uint8_t trackSetting) const noexcept { return arp < 0 ? trackSetting != 0 : arp != 0; }
};

namespace notelength
{
constexpr unsigned kCount = 21;
constexpr unsigned kTie = 20;         // lasts until the track's next trig
constexpr unsigned kDefaultIndex = 6; // one track step

// Length in track steps of an index (-1 for the tie); an index above 20 reads as 6.
double steps (std::uint8_t index) noexcept;

// "1/16" ... "64", "TIE"; an index above 20 reads as 6.
const char* nameOf (std::uint8_t index) noexcept;
} // namespace notelength

namespace pattern
{
// Sequencer ticks per track step of a speed index (six ticks per sixteenth):
// 0 = 3 (2x), 1 = 6 (1x), 2 = 12, 3 = 18, 4 = 24, 5 = 48, 6 = 2 (3x), 7 = 4, 8 = 8,
// 9 = 16; an index above 9 counts as 1.
unsigned ticksPerStep (unsigned speedIndex) noexcept;

// The settings of a track that place its loop on the 16 steps.
struct Loop
{
    unsigned length = 16;             // "length", 1..16
    unsigned start = 0;               // "start", 0..15
    int rotate = 0;                   // "rotate" plus the track's shift
    unsigned phase = 0;               // offset of the loop's first step, added to start
    int lengthOverride = 0;           // used instead of length when above 0
    bool reverse = false;
};

// The loop length in use, 1..16.
unsigned loopLength (const Loop& loop) noexcept;

// The step index of a loop position 0..length-1, mapped directly (no counter offset).
unsigned stepOfPosition (const Loop& loop, unsigned position) noexcept;

// The step index that a track-step counter (steps since the sequencer started)
// lands on. The loop position is counted from the counter, so a loop that
// starts at step 14 with length 4 plays 0 at counter 0, then 1, 14, 15.
unsigned stepAt (const Loop& loop, std::uint64_t counter) noexcept;
} // namespace pattern
} // namespace engine
