#include "engine/evolution/Driver.h"

#include "AllocationCounter.h"
#include "EvolutionSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using engine::Step;
using engine::evolution::Driver;
using engine::evolution::EvolutionJob;
using engine::evolution::Pattern;
using evotest::trig;

// Eight tracks as the shell keeps them: written steps, the evolution pattern,
// the mirror of what was last written into it, and the play flags.
class FakeTracks final : public engine::evolution::Tracks
{
public:
    struct Track
    {
        std::array<Step, 16> steps {};
        Pattern evolution;
        std::array<Step, 16> mirror {};
        bool synced = false;
        bool evolving = false;
        bool muted = false;
        bool soloOut = false;
    };
    std::array<Track, 8> t;
    std::uint16_t kind = 3;
    std::uint64_t id = 0x5EED;

    FakeTracks()
    {
        const unsigned first[8] = { 0, 2, 4, 1, 0, 6, 3, 8 };
        for (unsigned n = 0; n < 8; ++n)
        {
            t[n].steps[first[n]] = trig (115);
            t[n].steps[(first[n] + 4 + n) % 16] = trig (80);
            t[n].steps[(first[n] + 10) % 16] = trig (95);
        }
    }

    Pattern& evolution (unsigned n) override { return t[n].evolution; }
    const Pattern& evolution (unsigned n) const override { return t[n].evolution; }
    bool evolving (unsigned n) const override { return t[n].evolving; }
    void setEvolving (unsigned n, bool on) override { t[n].evolving = on; }
    bool silenced (unsigned n) const override { return t[n].muted || t[n].soloOut; }
    const Step& step (unsigned n, unsigned i) const override { return t[n].steps[i]; }
    void setStep (unsigned n, unsigned i, const Step& s) override { t[n].steps[i] = s; }
    std::uint16_t firstMachineKind() const override { return kind; }
    std::uint64_t patternId() const override { return id; }

    void syncEvolutionDna (unsigned n) override
    {
        Track& tr = t[n];
        for (unsigned i = 0; i < 16; ++i)
        {
            if (tr.synced && tr.steps[i] == tr.mirror[i])
                continue;
            tr.evolution.write (i, tr.steps[i]);
            tr.mirror[i] = tr.steps[i];
        }
        tr.synced = true;
    }

    void writeThrough (unsigned n, unsigned i) override
    {
        if (i > 15)
            return;
        syncEvolutionDna (n);
        t[n].evolution.write (i, t[n].steps[i]);
        t[n].mirror[i] = t[n].steps[i];
    }

    bool anyDiverged() const
    {
        for (const Track& tr : t)
            if (tr.evolution.diverged())
                return true;
        return false;
    }
};

struct Rig
{
    std::unique_ptr<Driver> driver = std::make_unique<Driver>();
    std::unique_ptr<FakeTracks> tracks = std::make_unique<FakeTracks>();

    explicit Rig (bool onWorker, float evolve = 1.0f, float mutate = 0.6f)
    {
        driver->evolveOnWorker = onWorker ? 1 : 0;
        driver->evolutionState.evolve = evolve;
        driver->evolutionState.mutate = mutate;
    }

    // Two transport updates in the bar, with the worker (if any) servicing the
    // job between them as it would in a running program.
    void bar (std::uint64_t n, bool rolling = true)
    {
        driver->updateEvolution (*tracks, n, 120.0f, rolling);
        if (driver->evolveOnWorker != 0)
            driver->serviceEvolution();
        driver->updateEvolution (*tracks, n, 120.0f, rolling);
    }

    void runTo (std::uint64_t lastBar)
    {
        for (std::uint64_t n = 0; n <= lastBar; ++n)
            bar (n);
    }
};

TEST (EvolutionDriver, BarPlanOfEveryFourBars)
{
    struct Case
    {
        std::uint64_t bar;
        std::uint64_t barsToEpoch;
        bool epoch;
        std::uint64_t epochNumber;
    };
    const Case cases[] = { { 0, 4, false, 0 }, { 1, 3, false, 0 }, { 2, 2, false, 0 }, { 3, 1, true, 1 },
                           { 4, 4, false, 1 }, { 7, 1, true, 2 },  { 11, 1, true, 3 } };
    for (const Case& c : cases)
    {
        const auto plan = engine::evolution::planBar (c.bar, 2);
        EXPECT_EQ (plan.barsToEpoch, c.barsToEpoch) << c.bar;
        EXPECT_EQ (plan.epoch, c.epoch) << c.bar;
        EXPECT_EQ (plan.next, c.bar + 1);
        if (c.epoch)
        {
            EXPECT_EQ (plan.epochNumber, c.epochNumber) << c.bar;
        }
    }
    const std::uint64_t periods[] = { 1, 2, 4, 8, 4, 4 };
    const engine::evolution::Every every[] = { 0, 1, 2, 3, 4, 200 };
    for (unsigned n = 0; n < 6; ++n)
        EXPECT_EQ (engine::evolution::epochPeriod (every[n]), periods[n]);
    EXPECT_TRUE (engine::evolution::planBar (7, 3).epoch);
    EXPECT_FALSE (engine::evolution::planBar (3, 3).epoch);
}

TEST (EvolutionDriver, TransportBarCountsWholeBarsFromZero)
{
    struct Case
    {
        double position, barLength;
        std::uint64_t bar;
    };
    const Case cases[] = { { 0.0, 4.0, 0 },   { 3.99, 4.0, 0 },   { 4.0, 4.0, 1 },     { 13.5, 3.0, 4 },
                           { -2.0, 4.0, 0 },  { 8.0, 0.0, 0 },    { 8.0, -4.0, 0 },    { 1e30, 4.0, 0 },
                           { std::nan (""), 4.0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ (engine::evolution::transportBar (c.position, c.barLength), c.bar) << c.position << " / " << c.barLength;
}

TEST (EvolutionDriver, EveryFourBarsSchedulesOnBarsThreeSevenElevenAndTakesOverOnFourEightTwelve)
{
    for (bool onWorker : { true, false })
    {
        Rig rig (onWorker);
        std::vector<std::uint64_t> queued, taken, barsToEpoch;
        std::uint32_t outcomes = 0;
        for (std::uint64_t n = 0; n <= 13; ++n)
        {
            const std::uint32_t stateBefore = rig.driver->jobState.load();
            rig.driver->updateEvolution (*rig.tracks, n, 120.0f, true);
            if (stateBefore == engine::evolution::jobIdle && rig.driver->jobState.load() != engine::evolution::jobIdle)
                queued.push_back (n);
            if (rig.driver->outcomesTaken.load() != outcomes)
            {
                outcomes = rig.driver->outcomesTaken.load();
                taken.push_back (n);
            }
            barsToEpoch.push_back (rig.driver->barsToEpoch);
            if (onWorker)
                rig.driver->serviceEvolution();
            rig.driver->updateEvolution (*rig.tracks, n, 120.0f, true); // a second block in the bar
            EXPECT_EQ (rig.driver->outcomesTaken.load(), outcomes) << "one takeover per bar line";
        }
        EXPECT_EQ (queued, (std::vector<std::uint64_t> { 3, 7, 11 })) << onWorker;
        EXPECT_EQ (taken, (std::vector<std::uint64_t> { 4, 8, 12 })) << onWorker;
        EXPECT_EQ (barsToEpoch, (std::vector<std::uint64_t> { 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3 }));
        EXPECT_EQ (rig.driver->evolutionJob->context.epoch, 3u);
        EXPECT_EQ (rig.driver->evolutionJob->context.atEpoch, 1);
        EXPECT_EQ (rig.driver->evolutionJob->context.seedA, 3u ^ 0xC8E7003u);
        EXPECT_EQ (rig.driver->evolutionJob->context.seedB, 0x5EEDu);
        EXPECT_GT (rig.driver->lastOutcome.grown, 0u);
        EXPECT_TRUE (rig.driver->evolvedAway (*rig.tracks));
        EXPECT_GT (rig.driver->evolutionDistance (*rig.tracks), 0.0f);
    }
}

TEST (EvolutionDriver, WorkerAndInlinePassesGiveTheSameGroove)
{
    Rig inlineRig (false), workerRig (true), otherSeed (false);
    otherSeed.tracks->id = 0x5EEE;
    inlineRig.runTo (24);
    workerRig.runTo (24);
    otherSeed.runTo (24);
    bool different = false;
    for (unsigned n = 0; n < 8; ++n)
    {
        EXPECT_TRUE (evotest::samePattern (inlineRig.tracks->t[n].evolution, workerRig.tracks->t[n].evolution)) << n;
        different = different || ! evotest::samePattern (inlineRig.tracks->t[n].evolution, otherSeed.tracks->t[n].evolution);
    }
    EXPECT_TRUE (different) << "another pattern identity evolves another way";
    EXPECT_EQ (inlineRig.driver->evolutionMemory.recent, workerRig.driver->evolutionMemory.recent);
}

TEST (EvolutionDriver, AWorkerThreadHandsPassesOverThroughTheJobState)
{
    Rig reference (false);
    reference.runTo (20);

    Rig rig (true);
    std::atomic<bool> stop { false };
    std::thread worker ([&] {
        while (! stop.load())
        {
            rig.driver->serviceEvolution();
            std::this_thread::yield();
        }
    });
    for (std::uint64_t n = 0; n <= 20; ++n)
    {
        rig.driver->updateEvolution (*rig.tracks, n, 120.0f, true);
        // The next bar line comes only after the worker has finished, as it does
        // when a pass takes far less than a bar.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (rig.driver->jobState.load() != engine::evolution::jobIdle
               && rig.driver->jobState.load() != engine::evolution::jobDone && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        rig.driver->updateEvolution (*rig.tracks, n, 120.0f, true);
    }
    stop = true;
    worker.join();
    for (unsigned n = 0; n < 8; ++n)
        EXPECT_TRUE (evotest::samePattern (rig.tracks->t[n].evolution, reference.tracks->t[n].evolution)) << n;
    EXPECT_EQ (rig.driver->outcomesTaken.load(), reference.driver->outcomesTaken.load());
}

TEST (EvolutionDriver, FillingAndTakingOverDoNotAllocate)
{
    Rig rig (true);
    rig.runTo (2);
    const auto beforeFill = kavrotest::allocations();
    rig.driver->updateEvolution (*rig.tracks, 3, 120.0f, true); // fills the job
    EXPECT_EQ (kavrotest::allocations(), beforeFill);
    ASSERT_EQ (rig.driver->jobState.load(), engine::evolution::jobQueued);
    rig.driver->serviceEvolution(); // the worker's side
    ASSERT_EQ (rig.driver->jobState.load(), engine::evolution::jobDone);
    const auto beforeTakeOver = kavrotest::allocations();
    rig.driver->updateEvolution (*rig.tracks, 3, 120.0f, true); // not yet: the bar line is 4
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 0u);
    rig.driver->updateEvolution (*rig.tracks, 4, 120.0f, true);
    EXPECT_EQ (kavrotest::allocations(), beforeTakeOver);
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 1u);
    EXPECT_EQ (rig.driver->jobState.load(), engine::evolution::jobIdle);
}

TEST (EvolutionDriver, SilencedTracksStopEvolvingAndPlayTheirWrittenSteps)
{
    struct Case
    {
        const char* what;
        bool muted, soloOut;
    };
    const Case cases[] = { { "muted", true, false }, { "silenced by a solo", false, true } };
    for (const Case& c : cases)
    {
        Rig rig (true, 1.0f, 1.0f);
        rig.runTo (4);
        int silenced = -1;
        for (unsigned n = 0; n < 8 && silenced < 0; ++n)
            if (rig.tracks->t[n].evolution.diverged())
                silenced = (int) n;
        ASSERT_GE (silenced, 0) << "some track evolved";
        FakeTracks::Track& tr = rig.tracks->t[(unsigned) silenced];
        ASSERT_TRUE (tr.evolving);
        tr.muted = c.muted;
        tr.soloOut = c.soloOut;
        rig.driver->updateEvolution (*rig.tracks, 5, 120.0f, true);
        EXPECT_FALSE (tr.evolving) << c.what;
        EXPECT_FALSE (tr.evolution.diverged()) << c.what;
        EXPECT_TRUE (evotest::liveEqualsBaseline (tr.evolution)) << c.what;
        EXPECT_EQ (tr.evolution.dna, tr.steps) << c.what;
    }
}

TEST (EvolutionDriver, EvolveZeroSendsEveryTrackHome)
{
    Rig rig (false, 1.0f, 1.0f);
    rig.runTo (8);
    ASSERT_TRUE (rig.tracks->anyDiverged());
    rig.driver->evolutionState.evolve = 0.0f;
    rig.driver->updateEvolution (*rig.tracks, 9, 120.0f, true);
    EXPECT_FALSE (rig.tracks->anyDiverged());
    for (const auto& tr : rig.tracks->t)
        EXPECT_FALSE (tr.evolving);
    EXPECT_EQ (rig.driver->barsToEpoch, 0u);
    for (std::uint64_t n = 10; n <= 16; ++n)
        rig.bar (n);
    EXPECT_FALSE (rig.tracks->anyDiverged());
    EXPECT_EQ (rig.driver->jobState.load(), engine::evolution::jobIdle);
}

TEST (EvolutionDriver, WhileConductingFlagsFollowTheSettingsAndNothingMoves)
{
    Rig rig (false, 1.0f, 1.0f);
    rig.runTo (4);
    ASSERT_TRUE (rig.tracks->anyDiverged());
    rig.tracks->t[1].muted = true;
    rig.driver->evolutionRunning = 0;
    auto before = std::make_unique<FakeTracks> (*rig.tracks);
    const std::uint64_t barsToEpoch = rig.driver->barsToEpoch;
    for (std::uint64_t n = 5; n <= 12; ++n)
        rig.bar (n);
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 1u);
    EXPECT_EQ (rig.driver->barsToEpoch, barsToEpoch);
    for (unsigned n = 0; n < 8; ++n)
    {
        EXPECT_TRUE (evotest::samePattern (rig.tracks->t[n].evolution, before->t[n].evolution)) << n;
        EXPECT_TRUE (rig.tracks->t[n].evolving) << "muted tracks keep the flag while conducting: " << n;
    }
    rig.driver->evolutionRunning = 1;
    rig.bar (13);
    EXPECT_FALSE (rig.tracks->t[1].evolving);
    EXPECT_FALSE (rig.tracks->t[1].evolution.diverged());
}

TEST (EvolutionDriver, BetweenEpochsAPassRunsOnlyToBringTracksBack)
{
    Rig rig (true, 1.0f, 1.0f);
    rig.runTo (6);
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 1u) << "no pass between epochs while within the allowances";
    const float wandered = rig.driver->evolutionDistance (*rig.tracks);
    ASSERT_GT (wandered, 0.0f);

    rig.driver->evolutionState.evolve = 0.15f; // the allowed distance shrinks to 1.8
    rig.bar (7);                              // bar 7 fills an epoch pass anyway
    rig.bar (8);
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 2u);
    EXPECT_GT (rig.driver->lastOutcome.homed, 0u);
    EXPECT_EQ (rig.driver->lastOutcome.grown, 0u);

    // Bar 8 schedules no epoch, but the tracks are still too far: homing passes follow bar by bar.
    std::uint64_t n = 8;
    while (engine::evolution::homingNeeded (rig.driver->evolutionState,
                                            [&] {
                                                std::array<float, 8> d {};
                                                for (unsigned t = 0; t < 8; ++t)
                                                    d[t] = engine::evolution::distanceOf (rig.tracks->t[t].evolution);
                                                return d;
                                            }(),
                                            0xFF)
           && n < 30)
    {
        // A pass was filled at the last bar line and is taken over at this one.
        const auto taken = rig.driver->outcomesTaken.load();
        rig.bar (++n);
        EXPECT_EQ (rig.driver->outcomesTaken.load(), taken + 1) << "bar " << n;
    }
    EXPECT_LT (n, 30u);
    EXPECT_LT (rig.driver->evolutionDistance (*rig.tracks), wandered);
    EXPECT_LE (rig.driver->evolutionDistance (*rig.tracks),
               engine::evolution::allowedDistance (rig.driver->evolutionState) + 1e-3f);
}

TEST (EvolutionDriver, EvolveNowWithoutEvolutionWritesIntoTheStepsButKeepsNewEdits)
{
    Rig rig (true, 0.0f, 1.0f);
    rig.driver->evolveNow();
    rig.driver->updateEvolution (*rig.tracks, 0, 120.0f, true);
    EXPECT_EQ (rig.driver->nowRequested, 0);
    const EvolutionJob& job = *rig.driver->evolutionJob;
    ASSERT_EQ (rig.driver->jobState.load(), engine::evolution::jobQueued);
    EXPECT_EQ (job.writeIntoSteps, 1);
    EXPECT_EQ (job.state.evolve, 1.0f);
    EXPECT_EQ (job.state.depth, rig.driver->evolutionState.depth);
    EXPECT_EQ (job.context.now, 1);
    EXPECT_EQ (job.context.epoch, 0x4E4F5700u);
    EXPECT_EQ (job.nextBar, 1u);
    rig.driver->serviceEvolution();
    ASSERT_GT (job.outcome.grown, 0u);

    // The user edits one step the pass changed before the bar line comes.
    unsigned editedTrack = 8, editedStep = 0;
    for (unsigned n = 0; n < 8 && editedTrack == 8; ++n)
        for (unsigned i = 0; i < 16 && editedTrack == 8; ++i)
            if (! (job.patterns[n].live[i] == job.patterns[n].dna[i]))
                editedTrack = n, editedStep = i;
    ASSERT_LT (editedTrack, 8u);
    const Step edit = trig (3, 5);
    rig.tracks->t[editedTrack].steps[editedStep] = edit;

    auto before = std::make_unique<FakeTracks> (*rig.tracks);
    rig.driver->updateEvolution (*rig.tracks, 0, 120.0f, true);
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 0u) << "taken over at the next bar line";
    rig.driver->updateEvolution (*rig.tracks, 1, 120.0f, true);
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 1u);
    EXPECT_EQ (rig.driver->nowOutcomes.load(), 1u);

    unsigned written = 0;
    for (unsigned n = 0; n < 8; ++n)
    {
        const auto& tr = rig.tracks->t[n];
        EXPECT_FALSE (tr.evolving);
        EXPECT_FALSE (tr.evolution.diverged()) << "the result became the written pattern";
        EXPECT_EQ (tr.evolution.dna, tr.steps);
        for (unsigned i = 0; i < 16; ++i)
        {
            if (n == editedTrack && i == editedStep)
            {
                EXPECT_TRUE (tr.steps[i] == edit) << "the edit stays";
                continue;
            }
            EXPECT_TRUE (tr.steps[i] == job.patterns[n].live[i]) << n << " " << i;
            written += tr.steps[i] == before->t[n].steps[i] ? 0 : 1;
        }
    }
    EXPECT_GT (written, 0u);
}

TEST (EvolutionDriver, EvolveNowCoversTheTracksOfItsMaskOrAllForZero)
{
    struct Case
    {
        const char* what;
        float evolve;
        std::vector<unsigned> masks; // successive requests before the next update
        unsigned mutedTrack;         // 8: none
        unsigned deep;               // tracks whose depth the pass keeps
    };
    const Case cases[] = {
        { "first and third", 0.0f, { 0x05 }, 8, 0x05 },
        { "zero means all", 0.0f, { 0 }, 8, 0xFF },
        { "requests add up", 0.0f, { 0x05, 0x10 }, 8, 0x15 },
        { "high bits ignored", 0.0f, { 0x300 }, 8, 0xFF },
        { "only evolving tracks while evolution runs", 1.0f, { 0x05 }, 2, 0x01 },
    };
    for (const Case& c : cases)
    {
        Rig rig (true, c.evolve, 0.5f);
        if (c.mutedTrack < 8)
            rig.tracks->t[c.mutedTrack].muted = true;
        for (unsigned mask : c.masks)
            rig.driver->evolveNow (mask);
        EXPECT_EQ (rig.driver->nowRequested, 1) << c.what;
        rig.driver->updateEvolution (*rig.tracks, 0, 120.0f, false);
        ASSERT_EQ (rig.driver->jobState.load(), engine::evolution::jobQueued) << c.what;
        for (unsigned t = 0; t < 8; ++t)
        {
            const float depth = rig.driver->evolutionJob->state.depth[t];
            if ((c.deep & (1u << t)) != 0)
                EXPECT_EQ (depth, rig.driver->evolutionState.depth[t]) << c.what << " track " << t;
            else
                EXPECT_EQ (depth, 0.0f) << c.what << " track " << t;
        }
        EXPECT_EQ (rig.driver->nowMask.load(), 0u);
    }
}

TEST (EvolutionDriver, EvolveNowWhileStoppedIsTakenOverInTheSameUpdate)
{
    Rig rig (false, 1.0f, 1.0f);
    rig.driver->updateEvolution (*rig.tracks, 5, 120.0f, false);
    ASSERT_FALSE (rig.tracks->anyDiverged());
    rig.driver->evolveNow();
    rig.driver->updateEvolution (*rig.tracks, 5, 120.0f, false);
    EXPECT_EQ (rig.driver->jobState.load(), engine::evolution::jobIdle);
    EXPECT_EQ (rig.driver->outcomesTaken.load(), 1u);
    EXPECT_EQ (rig.driver->nowOutcomes.load(), 1u);
    EXPECT_EQ (rig.driver->evolutionJob->writeIntoSteps, 0);
    EXPECT_TRUE (rig.driver->evolvedAway (*rig.tracks));
    EXPECT_EQ (rig.driver->barsToEpoch, 0u);
    // The next request is numbered after the first.
    rig.driver->evolveNow();
    rig.driver->updateEvolution (*rig.tracks, 5, 120.0f, false);
    EXPECT_EQ (rig.driver->evolutionJob->context.epoch, 5u + 1u + 0x4E4F5700u);
    EXPECT_EQ (rig.driver->nowOutcomes.load(), 2u);
}

TEST (EvolutionDriver, NewBaselineAndHomeCommands)
{
    Rig rig (false, 1.0f, 1.0f);
    rig.runTo (3);
    EXPECT_EQ (rig.driver->evolutionBaseline (*rig.tracks), 0) << "nothing diverged yet";
    rig.bar (4);
    ASSERT_TRUE (rig.tracks->anyDiverged());

    {
        Rig home (false, 1.0f, 1.0f);
        home.runTo (4);
        home.driver->evolutionHome (*home.tracks);
        EXPECT_FALSE (home.tracks->anyDiverged());
        EXPECT_EQ (home.driver->evolutionMemory.recent, (std::array<float, 8> {}));
        for (unsigned n = 0; n < 8; ++n)
            EXPECT_EQ (home.tracks->t[n].evolution.live, rig.tracks->t[n].evolution.dna) << "the written steps";
    }

    unsigned diverged = 0;
    std::array<Pattern::Steps, 8> evolved {};
    for (unsigned n = 0; n < 8; ++n)
    {
        diverged += rig.tracks->t[n].evolution.diverged() ? 1 : 0;
        evolved[n] = rig.tracks->t[n].evolution.live;
    }
    EXPECT_EQ (rig.driver->evolutionBaseline (*rig.tracks), (int) diverged);
    EXPECT_EQ (rig.driver->lastOutcome.grown, 0u);
    EXPECT_EQ (rig.driver->evolutionMemory.recent, (std::array<float, 8> {}));
    EXPECT_FALSE (rig.tracks->anyDiverged());
    for (unsigned n = 0; n < 8; ++n)
    {
        EXPECT_EQ (rig.tracks->t[n].steps, evolved[n]) << n;
        EXPECT_EQ (rig.tracks->t[n].evolution.dna, evolved[n]) << n;
    }
    EXPECT_EQ (rig.driver->evolutionBaseline (*rig.tracks), 0);
    // The new baseline survives the next sync.
    rig.bar (5);
    EXPECT_FALSE (rig.tracks->anyDiverged());
    for (unsigned n = 0; n < 8; ++n)
        EXPECT_EQ (rig.tracks->t[n].evolution.dna, evolved[n]) << n;
}

TEST (EvolutionDriver, ServiceDoesNothingUnlessAJobIsQueued)
{
    Driver driver;
    for (std::uint32_t state : { 0u, 2u, 3u })
    {
        driver.jobState = state;
        driver.serviceEvolution();
        EXPECT_EQ (driver.jobState.load(), state);
        EXPECT_EQ (driver.evolutionJob->outcome.homed + driver.evolutionJob->outcome.grown, 0u);
    }
}
} // namespace
