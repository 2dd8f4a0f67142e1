#pragma once

// Per-knob movements: an LFO, an envelope and a drawn curve per parameter of
// every track (and of one further owner), kept packed in one store that the
// shell owns and its tracks read on the audio thread; meta movements move a
// movement's depth or speed. Also the evaluation of a movement on a clock and
// the process-wide bank of drawn curve shapes.

#include "engine/SyncedDivisions.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace engine
{
struct ParamInfo;

namespace movement
{
constexpr unsigned kOwners = 9;   // tracks 0..7 and one more owner
constexpr unsigned kRows = 132;
constexpr unsigned kSlots = 8;
constexpr unsigned kTracks = 8;
constexpr std::uint16_t kNoMetaRow = 0xFFFF;

// Which property of a movement a meta movement moves.
enum class Target : std::uint8_t
{
    depth = 0,
    speed = 1
};

struct Movement
{
    std::uint8_t active = 0;
    std::uint8_t kind = 0;          // 1 envelope, anything else an LFO
    float amount = 0.0f;            // depth, -1..1
    float tilt = 0.0f;
    std::uint8_t length = 3;        // LFO period index: 2, 4, 6, 8, 12, 16, 24, 32 bars
    float decay = 1.0f;             // envelope length in beats
    std::uint8_t trigger = 0;       // 0 own track, 1..8 track + 1
    std::uint8_t stopMuted = 0;     // follow only note trigs
    std::uint8_t retrig = 0;
    std::uint8_t fast = 0;          // audio-rate LFO
    float rate = 0.0f;              // audio-rate dial 0..1, or 2 + ratio code in 2..3
    float speedEnv = 0.0f;
    float speedTime = 1.0f;
    float shape = 0.0f;             // -1..1: random ... sine ... ramp
    float phase = 0.0f;             // cycles
    std::uint32_t seed = 0;
    std::uint16_t metaRow = kNoMetaRow;
    std::uint8_t metaSlot = 255;
    std::uint8_t curveMode = 0;     // 1 "NOTE", else "FREE"
    std::uint8_t curveLoop = 0;
    std::uint8_t curveReleaseOn = 0;
    float curvePhase = 0.0f;
    std::uint8_t curveLength = 12;  // index into g_syncedNinetySixths
    std::uint32_t curveId = 0;      // handle in the curve bank, 0 none

    // Present with a depth that counts.
    bool live() const noexcept { return active == 1 && (amount > 0.0001f || amount < -0.0001f); }
};

// A knob's three movements.
struct Both
{
    Movement lfo;
    Movement envelope;
    Movement curve;
};

// How a movement's depth maps onto a knob: `amount` x depth in the knob's unit,
// divided by `range` for kinds 2 and up; kind 6: the knob does not move.
struct Spec
{
    std::uint8_t kind = 0;
    float amount = 0.5f;
    float range = 1.0f;
};

// The kinds of movement a knob carries.
enum Kind : std::uint8_t
{
    lfoKind = 0,
    envelopeKind = 1,
    curveKind = 2
};

// The inactive record of a kind.
Movement inactive (std::uint8_t kind) noexcept;

// The hashed seed of a meta movement of an entry.
std::uint32_t metaSeed (std::uint32_t entry, Target target, std::uint8_t kind) noexcept;

// Switches an LFO into the fast (audio-rate) form with the same period: a
// slow length of 2 to 32 bars becomes the tempo division of that many bars.
// Envelopes and LFOs already fast are left alone.
void makeFast (Movement& m) noexcept;

// The store entry of wide parameter j: slot j mod 8; row 0 for j < 8, j / 8 + 7
// below 104 and j / 8 + 91 above.
unsigned rowOf (unsigned wide) noexcept;
inline unsigned slotOf (unsigned wide) noexcept { return wide % kSlots; }

// The wide parameter a machine-knob row and slot address, or -1 for the rows
// that belong to other targets.
int wideOf (unsigned row, unsigned slot) noexcept;

// The hashed seed of an entry.
std::uint32_t entrySeed (unsigned owner, unsigned row, unsigned slot) noexcept;

// Bars per LFO cycle of a period index (8 for an index above 7).
double periodBars (std::uint8_t length) noexcept;

// A drawn curve's length in beats.
double curveBeats (std::uint8_t curveLength, double barBeats) noexcept;

// The movement scaling of a knob from its description.
Spec specFor (const ParamInfo& info) noexcept;

// The random LFO shape, -1..1: two levels per cycle from a hash of the seed and
// the half-cycle, joined by eased steps (negative tilt shortens the ease),
// positive tilt blending toward a smooth line through the levels.
float randomShape (double position, float tilt, std::uint32_t seed) noexcept;

// The LFO's waveform at a position in cycles (sine skewed by the tilt, mixed
// toward a ramp or the random shape by `shape`).
float lfoShape (double position, float tilt, float shape, std::uint32_t seed) noexcept;

// The envelope's shape at a number of beats since its trigger (0 before it).
float envelopeShape (double since, float decay, float tilt) noexcept;

// A movement's offset of a knob in 0..1 knob units (see Spec). For an LFO the
// position is in cycles; for an envelope the beats since its trigger (-1 none).
float offset (const Movement& m, const Spec& s, double position, float scale, float value) noexcept;

// A curve movement's value, -1..1 as drawn; 0 without a current curve.
float curveValue (const Movement& m, double position, float sinceTrig, double barBeats, double tempo, float releaseAt) noexcept;

class Store
{
public:
    Store();
    ~Store();
    Store (const Store&) = delete;
    Store& operator= (const Store&) = delete;

    // The packed forms. An LFO or envelope word keeps the active flag, amount,
    // tilt, shape, phase, length, decay, trigger, stopMuted, retrig, fast and rate;
    // a curve word keeps the active flag, amount and the curve's play settings in
    // its low half and the bank handle in bits 32..57. Values are quantised.
    static std::uint64_t pack (const Movement& m) noexcept;
    static Movement unpack (std::uint64_t word) noexcept;
    static std::uint64_t packCurve (const Movement& m) noexcept;
    static Movement unpackCurve (std::uint64_t word) noexcept;

    // The entry's three movements with their seed and meta entry; out of range
    // gives inactive movements.
    Both both (unsigned owner, unsigned row, unsigned slot) const noexcept;

    // The entry's meta LFO and meta envelope of a target area (curve inactive).
    Both metaBoth (unsigned owner, unsigned row, unsigned slot, Target target) const noexcept;

    // Raw words; 0 out of range.
    std::uint64_t lfoWord (unsigned owner, unsigned row, unsigned slot) const noexcept;
    std::uint64_t envelopeWord (unsigned owner, unsigned row, unsigned slot) const noexcept;
    std::uint64_t curveWord (unsigned owner, unsigned row, unsigned slot) const noexcept;

    // Writers (message thread); each recounts. Out-of-range entries are ignored.
    void setLfo (unsigned owner, unsigned row, unsigned slot, const Movement& m);
    void setEnvelope (unsigned owner, unsigned row, unsigned slot, const Movement& m);
    void setCurve (unsigned owner, unsigned row, unsigned slot, const Movement& m);
    void setMetaLfo (Target target, unsigned owner, unsigned row, unsigned slot, const Movement& m);
    void setMetaEnvelope (Target target, unsigned owner, unsigned row, unsigned slot, const Movement& m);
    void clear();
    void recount() noexcept;

    // Editing access by kind (0 LFO, 1 envelope, 2 curve). Reads out of range
    // give the inactive record of the kind; writes out of range do nothing.
    // Envelopes and meta movements never keep the fast flag.
    Movement get (unsigned owner, unsigned row, unsigned slot, std::uint8_t kind) const noexcept;
    void set (unsigned owner, unsigned row, unsigned slot, const Movement& m);
    Movement meta (unsigned owner, unsigned row, unsigned slot, Target target, std::uint8_t kind) const noexcept;
    void setMeta (unsigned owner, unsigned row, unsigned slot, Target target, const Movement& m);
    void detachMeta (unsigned owner, unsigned row, unsigned slot, Target target, std::uint8_t kind);
    // Removes one movement; removing an LFO also removes the entry's meta movements.
    void detachAt (unsigned owner, unsigned row, unsigned slot, std::uint8_t kind);
    void clearMeta (unsigned owner, unsigned row, unsigned slot);
    void recountMeta() noexcept;

    // The machine kind each track holds, as its setMachine records it.
    void setMachineKind (unsigned track, std::uint16_t kind) noexcept;

    std::uint32_t activeCount = 0; // active movements (LFO, envelope and curve words)
    std::uint32_t metaCount = 0;   // active meta movements
    std::array<std::uint16_t, kTracks> machineKinds {};

private:
    static constexpr unsigned kEntries = kOwners * kRows * kSlots;
    static unsigned at (unsigned owner, unsigned row, unsigned slot) noexcept;
    static bool inRange (unsigned owner, unsigned row, unsigned slot) noexcept;
    void setCurveWord (unsigned index, std::uint64_t word);

    std::array<std::uint64_t, kEntries> lfos {};
    std::array<std::uint64_t, kEntries> envelopes {};
    std::array<std::uint64_t, kEntries> curves {};
    std::array<std::uint64_t, 2 * kEntries> metaLfos {};
    std::array<std::uint64_t, 2 * kEntries> metaEnvelopes {};
};

namespace curve
{
enum SegmentKind : std::uint8_t
{
    straight = 0,
    bent = 1,    // bends by the node's `bend`, -1..1
    stepped = 2  // holds the node's value up to the next node
};

// One node; the segment that starts at it has its kind and bend.
struct Node
{
    float x = 0.0f; // 0..1
    float y = 0.0f; // -1..1
    float bend = 0.0f;
    std::uint8_t kind = straight;
};

constexpr unsigned kMaxNodes = 31;

struct Shape
{
    std::uint8_t count = 2;
    std::uint8_t loopStart = 0;
    std::uint8_t loopEnd = 1;
    std::uint8_t releaseNode = 1;
    std::array<Node, kMaxNodes> nodes { Node { 0.0f, 0.0f }, Node { 1.0f, 0.0f } }; // ascending x
};

struct Play
{
    std::uint8_t mode = 0; // 1 "NOTE"
    std::uint8_t loop = 0;
    std::uint8_t releaseOn = 0;
    float phase = 0.0f;
};

// The curve's value at x (clamped to 0..1), with steps eased over smooth curve units.
float lineAt (const Shape& shape, float x, float smooth) noexcept;

// Where a NOTE curve stands x curve units after its trig when its key was
// released at releaseX (-1: still held); -1 for x < 0.
double xAt (const Shape& shape, const Play& play, double x, double releaseX) noexcept;

float valueAt (const Shape& shape, const Play& play, double x, double releaseX, float smooth) noexcept;
float heldValue (const Shape& shape, const Play& play, double x, float smooth) noexcept;

// The process-wide bank of curve shapes. A handle names entry h mod 1024 and is
// current while its generation (h / 65536) matches the entry's and the entry is
// valid. Readers count themselves in and out; the writer waits for them.
class Bank
{
public:
    static constexpr unsigned kEntries = 1024;

    struct Entry
    {
        std::atomic<std::uint32_t> refs { 0 };
        mutable std::atomic<std::uint32_t> readers { 0 };
        std::atomic<std::uint16_t> generation { 0 };
        std::uint32_t kindWord = 0x01010002;
        Shape shape {};
        float value = 1.0f;
        std::atomic<std::uint8_t> valid { 0 };
    };

    static Bank& instance();

    // Calls use (const Shape&) under the entry's reader count when the handle
    // is current; false (and no call) otherwise.
    template <typename Use>
    bool read (std::uint32_t handle, Use&& use) const
    {
        const Entry& e = entries[handle % kEntries];
        e.readers.fetch_add (1);
        const bool current = e.valid.load() != 0 && e.generation.load() == (std::uint16_t) (handle / 65536u);
        if (current)
            use (e.shape);
        e.readers.fetch_sub (1);
        return current;
    }

    // Writes a shape into an entry under a new generation and answers its handle
    // (message thread; waits until no reader is inside the entry).
    std::uint32_t replace (unsigned index, const Shape& shape);

    // Reference counts of stored handles: up when a store keeps a current
    // handle, down (never below 0) when it lets it go.
    void retain (std::uint32_t handle) noexcept;
    void letGo (std::uint32_t handle) noexcept;

    bool current (std::uint32_t handle) const noexcept;
    std::uint32_t refs (unsigned index) const noexcept { return entries[index % kEntries].refs.load(); }

    Entry entries[kEntries];
    std::atomic<std::uint32_t> count { 0 };

private:
    Bank() = default;
};
} // namespace curve
} // namespace movement
} // namespace engine
