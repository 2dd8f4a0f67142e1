#include "engine/ParallelDecision.h"
#include "engine/RenderPool.h"
#include "engine/RenderWorkgroup.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
using engine::ParallelDecision;
using engine::RenderPool;
using namespace std::chrono_literals;

// A pool with one worker, inline as the processor leaves it after prepare.
struct Fixture
{
    RenderPool pool;
    ParallelDecision decision;
    Fixture()
    {
        pool.setParallel (false);
        pool.start (2);
    }
};
} // namespace

TEST (ParallelDecision, PinWords)
{
    struct Case
    {
        const char* text;
        std::int32_t pin;
    };
    const Case cases[] = { { "always", 1 }, { "never", -1 }, { "Always", 0 }, { "NEVER", 0 }, { "always ", 0 },
                           { " never", 0 },  { "", 0 },        { "1", 0 },      { nullptr, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (engine::parallelPinFrom (c.text), c.pin) << (c.text != nullptr ? c.text : "(unset)");
}

TEST (ParallelDecision, PinOverridesEveryLoad)
{
    Fixture f;
    for (double load : { 0.0, 0.9, 0.0 })
    {
        f.decision.decideParallel (f.pool, load, 0.01, 1);
        EXPECT_TRUE (f.pool.isParallel()) << load;
    }
    for (double load : { 0.9, 0.9, 5.0 })
    {
        f.decision.decideParallel (f.pool, load, 0.01, -1);
        EXPECT_FALSE (f.pool.isParallel()) << load;
    }
    EXPECT_EQ (f.decision.loadedStreak, 0);
    EXPECT_EQ (f.decision.holdBlocks, 0);
}

// The pin is read from the environment once per process, so each word is tried
// in a fresh copy of this test program.
TEST (ParallelDecision, PinComesFromTheEnvironment)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    struct Case
    {
        const char* text;
        int parallelAfterLowLoad; // exit code: 1 when the pool ended parallel
    };
    const Case cases[] = { { "always", 1 }, { "never", 0 }, { "Always", 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EXIT (
            {
                ::setenv ("KAVRO_PARALLEL", c.text, 1);
                RenderPool pool;
                pool.start (2);
                // Inline and idle: the automatic rule keeps it inline; "never" switches it off.
                pool.setParallel (std::string (c.text) == "never");
                ParallelDecision decision;
                decision.decideParallel (pool, 0.0, 0.01);
                const bool parallel = pool.isParallel();
                ::setenv ("KAVRO_PARALLEL", "never", 1); // read once: a later change is not seen
                decision.decideParallel (pool, 0.0, 0.01);
                std::_Exit (parallel == pool.isParallel() ? (parallel ? 1 : 0) : 7);
            },
            ::testing::ExitedWithCode (c.parallelAfterLowLoad), "")
            << c.text;
    }
}

TEST (ParallelDecision, StreakAndSpikeSwitchParallelOn)
{
    struct Case
    {
        const char* what;
        std::vector<double> loads;
        std::vector<bool> parallelAfter;
    };
    const Case cases[] = {
        { "two loaded pieces in a row", { 0.5, 0.5 }, { false, true } },
        { "a quiet piece breaks the streak", { 0.5, 0.3, 0.5 }, { false, false, false } },
        { "streak after the break", { 0.5, 0.3, 0.5, 0.45 }, { false, false, false, true } },
        { "one spike", { 0.7 }, { true } },
        { "0.4 is not loaded", { 0.4, 0.4, 0.4 }, { false, false, false } },
        { "0.6 is no spike", { 0.6 }, { false } },
        { "just above 0.6", { 0.6001 }, { true } },
        { "quiet", { 0.1, 0.2, 0.0, 0.39 }, { false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        for (std::size_t i = 0; i < c.loads.size(); ++i)
        {
            f.decision.decideParallel (f.pool, c.loads[i], 0.01, 0);
            EXPECT_EQ (f.pool.isParallel(), c.parallelAfter[i]) << c.what << ", piece " << i;
        }
    }
}

TEST (ParallelDecision, SwitchingOnHoldsEightSecondsThenWatchesThePeak)
{
    Fixture f;
    f.decision.decideParallel (f.pool, 0.5, 0.01, 0);
    f.decision.decideParallel (f.pool, 0.5, 0.01, 0);
    ASSERT_TRUE (f.pool.isParallel());
    EXPECT_EQ (f.decision.holdBlocks, 800);
    EXPECT_FLOAT_EQ (f.decision.peakLoad, 0.5f);
    EXPECT_EQ (f.decision.loadedStreak, 0);

    for (int piece = 1; piece <= 800; ++piece)
    {
        f.decision.decideParallel (f.pool, 0.0, 0.01, 0);
        ASSERT_TRUE (f.pool.isParallel()) << piece;
    }
    EXPECT_EQ (f.decision.holdBlocks, 0);
}

TEST (ParallelDecision, SingleSpikeThenSilenceSwitchesOffAtPiece1030)
{
    Fixture f;
    f.decision.decideParallel (f.pool, 0.7, 0.01, 0);
    ASSERT_TRUE (f.pool.isParallel());
    int switchedOffAt = 0;
    for (int piece = 1; piece <= 2000 && switchedOffAt == 0; ++piece)
    {
        f.decision.decideParallel (f.pool, 0.0, 0.01, 0);
        if (! f.pool.isParallel())
            switchedOffAt = piece;
    }
    EXPECT_EQ (switchedOffAt, 1030);
}

TEST (ParallelDecision, ModerateLoadKeepsParallelAfterTheHold)
{
    Fixture f;
    f.decision.decideParallel (f.pool, 0.9, 10.0, 0); // ten-second pieces: no hold
    ASSERT_TRUE (f.pool.isParallel());
    EXPECT_EQ (f.decision.holdBlocks, 0);
    for (int piece = 0; piece < 3000; ++piece)
        f.decision.decideParallel (f.pool, 0.17, 10.0, 0); // 1.6 x 0.17 stays above 0.25
    EXPECT_TRUE (f.pool.isParallel());
    f.decision.decideParallel (f.pool, 0.1, 10.0, 0);
    EXPECT_TRUE (f.pool.isParallel()); // the peak decays slowly
    for (int piece = 0; piece < 200 && f.pool.isParallel(); ++piece)
        f.decision.decideParallel (f.pool, 0.1, 10.0, 0);
    EXPECT_FALSE (f.pool.isParallel());
}

TEST (ParallelDecision, NoWorkersOrNoDurationChangeNothing)
{
    RenderPool none;
    none.start (1);
    none.setParallel (false);
    ParallelDecision d;
    for (int i = 0; i < 5; ++i)
        d.decideParallel (none, 0.95, 0.01, 0);
    EXPECT_FALSE (none.isParallel());
    EXPECT_EQ (d.loadedStreak, 0);

    RenderPool parallelNone; // parallel after construction, but without workers
    for (int i = 0; i < 5; ++i)
        d.decideParallel (parallelNone, 0.0, 0.01, 0);
    EXPECT_TRUE (parallelNone.isParallel());

    Fixture f;
    for (double seconds : { 0.0, -1.0 })
        f.decision.decideParallel (f.pool, 0.95, seconds, 0);
    EXPECT_FALSE (f.pool.isParallel());
    EXPECT_EQ (f.decision.loadedStreak, 0);
}

TEST (RenderWorkgroup, ChangeMakesEveryWorkerRejoinParkedOrNot)
{
    struct Joins
    {
        engine::RenderWorkgroup workgroup;
        std::array<std::atomic<int>, 3> calls {};
        static void hook (void* context, std::uint32_t worker)
        {
            auto& self = *static_cast<Joins*> (context);
            engine::RenderWorkgroup::joinWorkgroup (&self.workgroup, worker);
            self.calls[worker].fetch_add (1);
        }
        bool all (int n) const { return calls[0] == n && calls[1] == n && calls[2] == n; }
    } joins;

    RenderPool pool;
    joins.workgroup.install (pool);
    EXPECT_EQ (pool.hookContext, &joins.workgroup);
    EXPECT_NE (pool.workerHook, nullptr);
    // Count the joins through a hook that wraps the real one.
    pool.workerHook = &Joins::hook;
    pool.hookContext = &joins;
    pool.setParallel (false);
    pool.start (4);

    const auto waitAll = [&] (int n) {
        const auto end = std::chrono::steady_clock::now() + 1s;
        while (! joins.all (n) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (1ms);
        return joins.all (n);
    };
    EXPECT_TRUE (waitAll (1));

    const auto before = pool.hookGeneration.load();
    const auto changed = std::chrono::steady_clock::now();
    joins.workgroup.audioWorkgroupContextChanged (platform::AudioWorkgroup {}, pool);
    EXPECT_EQ (pool.hookGeneration.load(), before + 1);
    EXPECT_TRUE (waitAll (2));
    EXPECT_LT (std::chrono::steady_clock::now() - changed, 200ms); // parked: within one 20 ms wait
    EXPECT_FALSE (static_cast<bool> (joins.workgroup.current()));

    pool.setParallel (true);
    joins.workgroup.audioWorkgroupContextChanged (platform::AudioWorkgroup {}, pool);
    EXPECT_TRUE (waitAll (3));
}
