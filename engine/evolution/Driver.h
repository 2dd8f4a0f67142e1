#pragma once

// Drives evolution for the eight tracks of an engine shell. Once per transport
// update it decides which tracks evolve, sends tracks that stop evolving home,
// and at bar lines fills the evolution job when an epoch starts or tracks have
// wandered past their allowances. The global pass runs on the job (on the
// pattern worker, or inline when no worker services the shell) and the tracks
// take its result over at the next bar line.
//
// The driver holds the shell's evolution members under their own names, so the
// shell can take them over by deriving from it; the tracks are reached through
// the small Tracks interface, which the shell implements over its tracks.
//
// Threads: updateEvolution runs on the audio thread and the queries and commands
// on the message thread, both under the processor's graph lock; serviceEvolution
// runs on the pattern worker without it and touches only the job, between its
// compare-exchange of jobState from 1 to 2 and its store of 3. Nothing allocates
// after construction.

#include "engine/evolution/Global.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine
{
namespace evolution
{
// The pass one job carries between the audio thread and the worker.
struct EvolutionJob
{
    Patterns patterns {};       // copies of the eight tracks' patterns the pass works on
    GlobalState state {};       // settings of the pass
    Context context {};         // tempo 120 and atEpoch 1 until filled
    Memory memory {};
    Outcome outcome {};
    std::uint64_t nextBar = 0;  // bar at which the result is taken over
    std::uint8_t writeIntoSteps = 0; // the result goes into the tracks' own steps
};

// jobState values: the audio thread fills an idle job, the pass runs, the audio
// thread takes the finished result over.
enum JobState : std::uint32_t
{
    jobIdle = 0,
    jobQueued = 1,
    jobRunning = 2,
    jobDone = 3,
};

// --- scheduling rules ---------------------------------------------------

// Epoch length in bars: 1, 2, 4 or 8 for every 0..3, 4 for any other value.
std::uint64_t epochPeriod (Every every) noexcept;

// What the driver decides at one bar: how many bars remain to the next epoch,
// the bar at which a pass filled now is taken over, whether that bar starts an
// epoch and the epoch's number.
struct BarPlan
{
    std::uint64_t barsToEpoch = 0;
    std::uint64_t next = 0;
    bool epoch = false;
    std::uint64_t epochNumber = 0;
};
BarPlan planBar (std::uint64_t bar, Every every) noexcept;

// The bar of a transport position: floor(position / barLength), 0 when the bar
// length is not above 0 or the quotient is negative or not finite.
std::uint64_t transportBar (double position, double barLength) noexcept;

// Whether a pass is due for homing between epochs: some evolving track (bit t
// of evolvingMask) is over its allowance, or the evolving tracks' summed
// distance is over the allowed distance.
bool homingNeeded (const GlobalState& s, const std::array<float, kTracks>& distances,
                   std::uint32_t evolvingMask) noexcept;

// First seed of a pass from the machine kind recorded for the first track.
constexpr std::uint64_t seedFromKind (std::uint16_t machineKind) noexcept
{
    return (std::uint64_t) machineKind ^ 0xC8E7003ull;
}

// Epoch number of an evolve-now pass ("NOW" and a zero in its high bytes).
constexpr std::uint64_t nowEpoch (std::uint64_t bar, std::uint32_t nowOutcomes) noexcept
{
    return bar + nowOutcomes + 0x4E4F5700ull;
}

// --- job hand-over ------------------------------------------------------

// Publishes a filled job (jobState 1). Without a worker the pass runs at once
// on the calling thread and the job is left finished (jobState 3).
void queueJob (EvolutionJob& job, std::atomic<std::uint32_t>& jobState, bool onWorker) noexcept;

// Runs a queued job's pass; does nothing (false) unless jobState was 1.
bool serviceJob (EvolutionJob& job, std::atomic<std::uint32_t>& jobState) noexcept;

// --- the tracks as the driver sees them ---------------------------------

class Tracks
{
public:
    virtual ~Tracks() = default;

    virtual Pattern& evolution (unsigned track) = 0;
    virtual const Pattern& evolution (unsigned track) const = 0;
    virtual bool evolving (unsigned track) const = 0;
    virtual void setEvolving (unsigned track, bool on) = 0;
    // Muted, or silenced by another track's solo.
    virtual bool silenced (unsigned track) const = 0;
    // Copies the track's edited steps into its pattern's baseline.
    virtual void syncEvolutionDna (unsigned track) = 0;
    virtual const Step& step (unsigned track, unsigned index) const = 0;
    // Sets the track's own step (steps as written), nothing more.
    virtual void setStep (unsigned track, unsigned index, const Step& s) = 0;
    // Writes the track's step into its pattern and mirror, keeping the edit in evolution.
    virtual void writeThrough (unsigned track, unsigned index) = 0;
    // The machine kind recorded for the first track; seeds every pass.
    virtual std::uint16_t firstMachineKind() const = 0;
    // The sequencer's pattern identity; the second seed of every pass.
    virtual std::uint64_t patternId() const = 0;
};

struct Driver
{
    Driver();
    ~Driver();
    Driver (const Driver&) = delete;
    Driver& operator= (const Driver&) = delete;

    std::uint64_t lastBar = 0;
    std::uint8_t lastBarValid = 0;
    GlobalState evolutionState {};
    Memory evolutionMemory {};
    Outcome lastOutcome {};
    std::uint64_t barsToEpoch = 0;
    std::atomic<std::uint32_t> outcomesTaken { 0 };
    std::uint8_t evolveOnWorker = 0;
    std::uint8_t evolutionRunning = 1;
    std::uint8_t nowRequested = 0;
    std::atomic<std::uint32_t> nowMask { 0 };
    std::atomic<std::uint32_t> nowOutcomes { 0 };
    std::unique_ptr<EvolutionJob> evolutionJob;
    std::atomic<std::uint32_t> jobState { jobIdle };

    // Once per transport update, on the audio thread.
    void updateEvolution (Tracks& tracks, std::uint64_t bar, float tempo, bool rolling) noexcept;
    // On the pattern worker, when jobState is 1.
    void serviceEvolution() noexcept;
    // Asks for one pass over all tracks at the next update that finds the job idle.
    void evolveNow() noexcept;
    // The same for the tracks of the mask (bit t); a mask of 0 still asks, for all tracks.
    void evolveNow (unsigned mask) noexcept;
    // Summed distance of the evolving tracks.
    float evolutionDistance (const Tracks& tracks) const noexcept;
    // Whether some evolving track has diverged from its baseline.
    bool evolvedAway (const Tracks& tracks) const noexcept;
    // Makes every diverged pattern its track's new baseline; answers how many.
    int evolutionBaseline (Tracks& tracks) noexcept;
    // Sends every track home at once.
    void evolutionHome (Tracks& tracks) noexcept;
};
} // namespace evolution
} // namespace engine
