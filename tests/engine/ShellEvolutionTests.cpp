// Evolution as the shell runs it: the transport drives the schedule, a worker
// thread runs the passes, the tracks take the results over at bar lines and
// play their evolved steps, and edits reach the evolution baseline.

#include "EvolutionSupport.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using engine::Step;
using evotest::trig;

// A shell whose eight tracks hold three trigs each, evolving every four bars.
std::unique_ptr<engine::Shell> grooveShell (bool onWorker)
{
    auto shell = std::make_unique<engine::Shell>();
    const unsigned first[8] = { 0, 2, 4, 1, 0, 6, 3, 8 };
    for (unsigned n = 0; n < 8; ++n)
    {
        auto& steps = shell->tracks[n].steps;
        steps[first[n]] = trig (115);
        steps[(first[n] + 4 + n) % 16] = trig (80);
        steps[(first[n] + 10) % 16] = trig (95);
    }
    shell->sequencer.patternId = 0x5EED;
    shell->evolveOnWorker = onWorker ? 1 : 0;
    shell->evolutionState.evolve = 1.0f;
    shell->evolutionState.mutate = 0.6f;
    shell->evolutionState.every = 2;
    return shell;
}

struct Schedule
{
    std::vector<std::uint64_t> queued, taken;
};

// Two transport updates per bar (4/4 at 120 BPM); a worker thread services
// every queued job between them, as the processor's pattern worker does.
Schedule run (engine::Shell& shell, std::uint64_t lastBar)
{
    Schedule s;
    std::uint32_t outcomes = 0;
    for (std::uint64_t bar = 0; bar <= lastBar; ++bar)
    {
        const bool wasIdle = shell.jobState.load() == engine::evolution::jobIdle;
        shell.setTransport ((double) bar * 4.0, 120.0, 4.0, true);
        if (wasIdle && shell.jobState.load() != engine::evolution::jobIdle)
            s.queued.push_back (bar);
        if (shell.outcomesTaken.load() != outcomes)
        {
            outcomes = shell.outcomesTaken.load();
            s.taken.push_back (bar);
        }
        if (shell.evolveOnWorker != 0 && shell.jobState.load() == engine::evolution::jobQueued)
            std::thread ([&shell] { shell.serviceEvolution(); }).join();
        shell.setTransport ((double) bar * 4.0 + 2.0, 120.0, 4.0, true);
    }
    return s;
}

TEST (ShellEvolution, TransportSchedulesPassesForTheWorkerAndTracksPlayTheResult)
{
    auto shell = grooveShell (true);
    const Schedule s = run (*shell, 13);
    EXPECT_EQ (s.queued, (std::vector<std::uint64_t> { 3, 7, 11 }));
    EXPECT_EQ (s.taken, (std::vector<std::uint64_t> { 4, 8, 12 }));

    ASSERT_TRUE (shell->evolvedAway());
    EXPECT_GT (shell->evolutionDistance(), 0.0f);
    bool anyDiffers = false;
    for (unsigned n = 0; n < 8; ++n)
    {
        engine::Track& t = shell->tracks[n];
        ASSERT_EQ (t.evolving, 1) << n;
        for (unsigned i = 0; i < 16; ++i)
        {
            EXPECT_EQ (&t.liveStep (i), &t.evolution.live[i]) << "an evolving track plays its live steps";
            EXPECT_EQ (t.evolution.dna[i], t.steps[i]) << "the baseline is the pattern as written";
            anyDiffers = anyDiffers || ! (t.playedStep (i) == t.steps[i]);
        }
    }
    EXPECT_TRUE (anyDiffers) << "the evolved steps are what the sequencer plays";
}

TEST (ShellEvolution, WorkerAndInlinePassesGiveTheSamePatterns)
{
    auto worker = grooveShell (true);
    auto inlined = grooveShell (false);
    auto otherId = grooveShell (false);
    otherId->sequencer.patternId = 0xBEEF;
    run (*worker, 21);
    run (*inlined, 21);
    run (*otherId, 21);
    bool different = false;
    for (unsigned n = 0; n < 8; ++n)
    {
        EXPECT_TRUE (evotest::samePattern (worker->tracks[n].evolution, inlined->tracks[n].evolution)) << n;
        different = different || ! evotest::samePattern (inlined->tracks[n].evolution, otherId->tracks[n].evolution);
    }
    EXPECT_TRUE (different) << "the pattern identity seeds the passes";
}

TEST (ShellEvolution, SilencedTrackPlaysItsWrittenStepsAtTheNextUpdate)
{
    auto shell = grooveShell (false);
    run (*shell, 8);
    unsigned n = 0;
    while (n < 8 && ! shell->tracks[n].evolution.diverged())
        ++n;
    ASSERT_LT (n, 8u) << "some track has wandered";
    engine::Track& t = shell->tracks[n];
    t.soloOut = 1;
    shell->setTransport (9 * 4.0, 120.0, 4.0, true);
    EXPECT_EQ (t.evolving, 0);
    EXPECT_FALSE (t.evolution.diverged());
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ (t.playedStep (i), t.steps[i]);
}

TEST (ShellEvolution, EvolveNowWithoutEvolutionWritesIntoTheStepsAndTheirBaseline)
{
    auto shell = grooveShell (false);
    shell->evolutionState.evolve = 0.0f;
    shell->evolutionState.mutate = 1.0f;
    std::array<std::array<Step, 16>, 8> before {};
    for (unsigned n = 0; n < 8; ++n)
        for (unsigned i = 0; i < 16; ++i)
            before[n][i] = shell->tracks[n].steps[i];

    shell->evolveNow();
    shell->setTransport (0.0, 120.0, 4.0, false); // stopped: taken over in the same update
    EXPECT_EQ (shell->jobState.load(), engine::evolution::jobIdle);
    EXPECT_EQ (shell->nowOutcomes.load(), 1u);

    bool changed = false;
    for (unsigned n = 0; n < 8; ++n)
    {
        const engine::Track& t = shell->tracks[n];
        EXPECT_EQ (t.evolving, 0);
        for (unsigned i = 0; i < 16; ++i)
        {
            changed = changed || ! (t.steps[i] == before[n][i]);
            EXPECT_EQ (t.evolution.dna[i], t.steps[i]) << "written through into the baseline";
            EXPECT_EQ (t.evolutionMirror[i], t.steps[i]);
        }
    }
    EXPECT_TRUE (changed);
    EXPECT_EQ (shell->evolutionBaseline(), 0) << "nothing has diverged: the steps are the baseline";
}

TEST (ShellEvolution, NewBaselineKeepsWhatPlaysAndHomeReverts)
{
    auto home = grooveShell (false);
    run (*home, 8);
    ASSERT_TRUE (home->evolvedAway());
    home->evolutionHome();
    EXPECT_FALSE (home->evolvedAway());
    EXPECT_EQ (home->evolutionDistance(), 0.0f);

    auto keep = grooveShell (false);
    run (*keep, 8);
    std::array<std::array<Step, 16>, 8> playing {};
    std::array<bool, 8> diverged {};
    int count = 0;
    for (unsigned n = 0; n < 8; ++n)
    {
        diverged[n] = keep->tracks[n].evolution.diverged();
        count += diverged[n] ? 1 : 0;
        for (unsigned i = 0; i < 16; ++i)
            playing[n][i] = keep->tracks[n].liveStep (i);
    }
    ASSERT_GT (count, 0);
    EXPECT_EQ (keep->evolutionBaseline(), count);
    for (unsigned n = 0; n < 8; ++n)
        for (unsigned i = 0; i < 16 && diverged[n]; ++i)
            EXPECT_TRUE (keep->tracks[n].steps[i] == playing[n][i]) << "a new baseline is what played: " << n << " " << i;
    EXPECT_FALSE (keep->evolvedAway());
}

TEST (TrackEvolution, EditsReachTheBaselineOnlyWhereTheyChanged)
{
    auto shell = std::make_unique<engine::Shell>();
    engine::Track& t = shell->tracks[0];
    t.steps[0] = trig (110);
    t.steps[8] = trig (90);
    t.syncEvolutionDna();
    ASSERT_EQ (t.evolutionSynced, 1);
    EXPECT_EQ (t.evolution.dna[0], t.steps[0]);
    EXPECT_EQ (t.evolution.dna[8], t.steps[8]);

    // A live change of step 4 survives a sync that finds no edit there.
    t.evolution.live[4] = trig (70);
    t.steps[8].velocity = 60;
    t.syncEvolutionDna();
    EXPECT_EQ (t.evolution.dna[8].velocity, 60);
    EXPECT_EQ (t.evolution.live[4].trig, 1) << "an unchanged step is not written again";

    // writeThrough keeps the edit in evolution; past the last step it does nothing.
    t.steps[4] = trig (100, 3);
    t.writeThrough (4);
    EXPECT_EQ (t.evolution.live[4], t.steps[4]);
    EXPECT_EQ (t.evolutionMirror[4], t.steps[4]);
    const engine::evolution::Pattern before = t.evolution;
    t.writeThrough (16);
    EXPECT_TRUE (evotest::samePattern (t.evolution, before));

    // Baking: nothing to do at home; a diverged evolution becomes the steps.
    EXPECT_FALSE (t.bakeEvolution());
    t.evolution.live[12] = trig (64);
    EXPECT_TRUE (t.bakeEvolution());
    EXPECT_EQ (t.steps[12], t.evolution.live[12]);
    EXPECT_FALSE (t.evolution.diverged());
}
} // namespace
