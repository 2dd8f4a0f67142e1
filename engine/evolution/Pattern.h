#pragma once

// A track's evolving pattern: the baseline as the user wrote it (dna), the live
// steps that evolution mutates and that play while the track evolves, and one
// lineage record per live step telling where its trig came from.
//
// The record is plain data without pointers and is copied whole; no operation
// allocates, so the audio thread may run any of them on a track's own pattern
// and a worker may run them on copies.

#include "engine/Step.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace engine
{
namespace evolution
{
// Epoch length: 0 every iteration (bar), 1 every 2, 2 every 4, 3 every 8; any
// other value acts as every 4.
using Every = std::uint8_t;

// Where the trig in one live step came from.
struct Lineage
{
    std::uint32_t id = 0;     // identity of the trig; 0 for an empty step
    std::uint8_t dna = 1;     // 1: descends from the baseline; 0: evolution made it
    std::uint8_t gen = 0;     // copy generation (0 native, 1 born, parent + 1 for copies)
    std::uint32_t parent = 0; // id of the trig this one was copied from, else 0
    std::int8_t origin = -1;  // home step 0..15; -1 none
    float weight = 1.0f;      // anchor strength 0..1
    std::uint8_t anchor = 0;  // anchors do not drift, die only under strong thinning, nudge least

    bool operator== (const Lineage&) const = default;
};

// How far the live steps have moved from the baseline.
struct Measure
{
    float structural = 0.0f;  // unmatched live trigs, plus 2 per baseline trig nobody accounts for
    float moved = 0.0f;       // steps between matched trigs and their homes
    float pitch = 0.0f;       // semitones of pitch change of matched trigs
    float timing = 0.0f;      // micro change of matched trigs x 0.125
    float generations = 0.0f; // generations of unmatched trigs (0 counts as 1)
    float changed = 0.0f;     // matched trigs changed in anything but pitch and micro
};

// The settings one mutation works with.
struct Controls
{
    float density = 0.0f; // -1..1: -1 no trigs, 0 the baseline count, 1 every step
    float mutate = 0.0f;  // 0..1: rate and reach of change
    float pitch = 0.0f;   // 0..1: amount of pitch nudging
    float timing = 0.0f;  // 0..1: amount of timing nudging
    float feel = 0.0f;    // -1..1: positive pulls timing nudges early, negative late
    Every every = 2;
    float relate = 0.0f;  // -1..1: positive seeks steps other tracks play, negative avoids them
};

struct Pattern
{
    enum class Operation : std::uint8_t
    {
        Birth = 0,
        Death = 1,
        Drift = 2,
        PitchNudge = 3,
        TimingNudge = 4,
        Split = 5,
        Motif = 6,
    };
    static constexpr unsigned kOperations = 7;

    using Steps = std::array<Step, kPatternSteps>;
    using Lineages = std::array<Lineage, kPatternSteps>;
    using Occupancy = std::array<float, kPatternSteps>;

    std::uint32_t lastId = 0; // last lineage id handed out; ids start at 1
    Steps dna {};
    Steps live {};
    Lineages lineage {};

    // --- baseline, live steps and their measures --------------------------

    // Writes one step into the baseline and the live steps; steps above 15 are ignored.
    void write (unsigned step, const Step& s) noexcept;
    // Writes the baseline step with its trig switched.
    void setTrig (unsigned step, bool on) noexcept;
    // Live steps back to the baseline, with fresh native lineage.
    void revert() noexcept;
    // The live steps become the new baseline.
    void rebase() noexcept;
    // Puts saved live steps and lineage back (ids are renewed, anchors rebuilt).
    void restoreLive (const Steps& steps, const Lineages& records) noexcept;
    // Takes another pattern's live steps where both baselines agree.
    void adopt (const Pattern& other) noexcept;
    // Sets weight and anchor of every record from the live steps.
    void refreshAnchors() noexcept;

    bool diverged() const noexcept;
    int dnaCount() const noexcept;
    int liveCount() const noexcept;
    // 1.0 for step 0, 0.8 for 4, 8, 12, 0.5 for the other even steps, 0.3 for odd steps.
    static float metricalWeight (unsigned step) noexcept;
    // Quick distance: born + 2 x lost + 0.35 x steps moved from home.
    float distanceFromDna() const noexcept;
    // Trig count the pattern should hold at a density.
    int densityTarget (float density) const noexcept;
    Measure measure() const noexcept;
    // Metrically weighted trig count of the baseline or the live steps, over sqrt(baseline count).
    float activity (bool fromDna) const noexcept;
    // Metrically weighted empty baseline steps, over sqrt(baseline count).
    float room() const noexcept;
    // Adds amount at every step with a live trig.
    void contributeOccupancy (Occupancy& occupancy, float amount) const noexcept;

    // --- mutations (each answers whether it changed the pattern) ----------
    // occupancy: how busy the other tracks are at each step, or null.

    bool birth (std::uint64_t seed, float unused, float relate, const Occupancy* occupancy) noexcept;
    bool death (std::uint64_t seed, float amount, float density) noexcept;
    bool drift (std::uint64_t seed, float amount, float relate, const Occupancy* occupancy) noexcept;
    bool split (std::uint64_t seed, float unused, const Occupancy* occupancy, float relate) noexcept;
    bool motif (std::uint64_t seed, float unused, const Occupancy* occupancy, float relate) noexcept;
    bool pitchNudge (std::uint64_t seed, float amount) noexcept;
    // Largest timing move in micro units: 25 ms or 12 % of a step, whichever is less.
    static float timingCeiling (float tempo) noexcept;
    // How freely the trig in a step may move in time (0 for steps above 15).
    float timingPermission (unsigned step) const noexcept;
    bool timingNudge (std::uint64_t seed, const Controls& controls, float tempo) noexcept;
    // Runs one mutation by its number; other numbers answer false.
    bool apply (Operation op, std::uint64_t seed, const Controls& controls, float tempo,
                const Occupancy* occupancy) noexcept;

    // --- epochs, operation choice and the way home ------------------------

    // Mutations for one epoch, 0..4.
    static unsigned budget (float rate, std::uint64_t seed) noexcept;
    static bool isEpoch (std::uint64_t iteration, Every every) noexcept;
    Operation chooseOperation (int deficit, const Controls& controls, std::uint64_t seed) const noexcept;
    // One complete pass of mutations over this pattern alone.
    void evolve (const Controls& controls, std::uint64_t a, std::uint64_t b, unsigned track,
                 std::uint64_t iteration, float tempo, const Occupancy* occupancy) noexcept;
    // Undoes one change; false when the live steps already equal the baseline.
    bool stepHome() noexcept;

private:
    void applyAnchorRule (unsigned step) noexcept;
    void clearToBaselineEmpty (unsigned step) noexcept;
};

static_assert (std::is_trivially_copyable_v<Pattern>, "patterns are copied whole");

// The distance of a pattern from its baseline, weighed from its measure.
float distance (const Measure& m) noexcept;
float distanceOf (const Pattern& pattern) noexcept;
} // namespace evolution
} // namespace engine
