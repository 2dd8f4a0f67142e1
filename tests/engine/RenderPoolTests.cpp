#include "AllocationCounter.h"
#include "common/TestSupport.h"
#include "engine/RenderPool.h"
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
using engine::RenderPool;
using namespace std::chrono_literals;

// Every "kavro render" thread of the process by name, sorted.
std::vector<std::string> renderThreadNames()
{
    std::vector<platform::ThreadRecord> list;
    platform::listThreads (list);
    std::vector<std::string> names;
    for (const auto& r : list)
        if (std::string (r.name).rfind ("kavro render", 0) == 0)
            names.emplace_back (r.name);
    std::sort (names.begin(), names.end());
    return names;
}

template <typename Predicate>
bool waitFor (Predicate done, std::chrono::milliseconds limit = 2000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (1ms);
    }
    return true;
}

// Records who ran which index, for order and thread checks.
struct Recorder
{
    std::vector<std::uint32_t> order;
    std::vector<std::thread::id> threads;
    static void job (void* context, std::uint32_t index)
    {
        auto& self = *static_cast<Recorder*> (context);
        self.order.push_back (index);
        self.threads.push_back (std::this_thread::get_id());
    }
};

// Counts the calls of each index of the current run and notes any index at or
// past the run's count.
struct ExactlyOnce
{
    static constexpr std::uint32_t maxJobs = 256;
    std::array<std::atomic<std::uint32_t>, maxJobs> hits {};
    std::atomic<std::uint32_t> count { 0 };
    std::atomic<std::uint32_t> outOfRange { 0 };
    std::atomic<std::uint32_t> finished { 0 };
    std::uint32_t spinEvery = 0; // when set, every spinEvery-th index works a little

    static void job (void* context, std::uint32_t index)
    {
        auto& self = *static_cast<ExactlyOnce*> (context);
        if (index >= self.count.load (std::memory_order_relaxed) || index >= maxJobs)
        {
            self.outOfRange.fetch_add (1);
            return;
        }
        if (self.spinEvery != 0 && index % self.spinEvery == 0)
        {
            volatile float x = 1.0f;
            for (int i = 0; i < 200 + static_cast<int> (index) * 20; ++i)
                x = x * 1.0001f + 0.5f;
        }
        self.hits[index].fetch_add (1, std::memory_order_relaxed);
        self.finished.fetch_add (1, std::memory_order_release);
    }

    void prepare (std::uint32_t n)
    {
        for (auto& h : hits)
            h.store (0, std::memory_order_relaxed);
        finished.store (0);
        count.store (n);
    }

    // Every index 0..count-1 exactly once, nothing else, all finished.
    ::testing::AssertionResult check() const
    {
        const auto n = count.load();
        if (finished.load (std::memory_order_acquire) != n)
            return ::testing::AssertionFailure() << finished.load() << " of " << n << " calls finished";
        for (std::uint32_t i = 0; i < maxJobs; ++i)
        {
            const auto expected = i < n ? 1u : 0u;
            if (hits[i].load() != expected)
                return ::testing::AssertionFailure() << "index " << i << " ran " << hits[i].load() << " times of " << n;
        }
        if (outOfRange.load() != 0)
            return ::testing::AssertionFailure() << outOfRange.load() << " calls past the count";
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST (RenderPool, SuggestedCountFromVariableAndCores)
{
    struct Case
    {
        const char* variable;
        std::uint32_t cores;
        std::uint32_t count;
    };
    const Case cases[] = {
        { "12", 16, 8 },  { "8", 2, 8 },    { "3", 16, 3 },   { "1", 16, 1 },   { "0", 16, 1 },
        { "-2", 16, 1 },  { "abc", 16, 1 }, { "", 16, 1 },    { "4x", 16, 4 },  { " 5", 16, 5 },
        { "99999999999999999999", 4, 8 },   { nullptr, 0, 1 }, { nullptr, 1, 1 }, { nullptr, 2, 2 },
        { nullptr, 3, 2 }, { nullptr, 4, 3 }, { nullptr, 8, 3 }, { nullptr, 16, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (RenderPool::suggestedWorkersFrom (c.variable, c.cores), c.count)
            << (c.variable != nullptr ? c.variable : "(unset)") << " with " << c.cores << " cores";
}

TEST (RenderPool, StartWithoutCountTakesWorkersFromTheEnvironment)
{
    struct Case
    {
        const char* variable;
        std::size_t workers;
    };
    const Case cases[] = { { "12", 7 }, { "3", 2 }, { "abc", 0 }, { "0", 0 }, { "-2", 0 }, { "", 0 } };
    for (const auto& c : cases)
    {
        kavrotest::ScopedEnv env ("KAVRO_WORKERS", c.variable);
        RenderPool pool;
        pool.start (0);
        EXPECT_TRUE (pool.started);
        EXPECT_EQ (pool.threads.size(), c.workers) << c.variable;
    }

    kavrotest::ScopedEnv unset ("KAVRO_WORKERS", nullptr);
    EXPECT_EQ (RenderPool::suggestedWorkers(), RenderPool::suggestedWorkersFrom (nullptr, std::thread::hardware_concurrency()));
    RenderPool pool;
    pool.start (0);
    EXPECT_EQ (pool.threads.size() + 1, RenderPool::suggestedWorkers());
}

TEST (RenderPool, EmptyRunsCallNothing)
{
    RenderPool pool;
    pool.start (4);
    Recorder r;
    pool.run (0, &Recorder::job, &r);
    pool.run (8, nullptr, &r);
    EXPECT_TRUE (r.order.empty());
    EXPECT_EQ (pool.runs, 0u);
}

TEST (RenderPool, InlineRunsGoInOrderOnTheCallerAndCountNothing)
{
    const auto self = std::this_thread::get_id();
    const auto check = [&] (RenderPool& pool, const char* what) {
        Recorder r;
        pool.run (6, &Recorder::job, &r);
        EXPECT_EQ (r.order, (std::vector<std::uint32_t> { 0, 1, 2, 3, 4, 5 })) << what;
        for (const auto& id : r.threads)
            EXPECT_EQ (id, self) << what;
        EXPECT_EQ (pool.runs, 0u) << what;
        EXPECT_EQ (pool.jobsDispatched, 0u) << what;
        EXPECT_EQ (pool.callerJobs, 0u) << what;
        EXPECT_EQ (pool.waitNanos, 0) << what;
    };

    RenderPool never;
    check (never, "never started");
    RenderPool one;
    one.start (1);
    EXPECT_TRUE (one.started);
    EXPECT_TRUE (one.threads.empty());
    check (one, "one participant");
    RenderPool off;
    off.start (4);
    off.setParallel (false);
    check (off, "parallel off");
}

TEST (RenderPool, ParallelRunCallsEveryIndexOnceAndCounts)
{
    RenderPool pool;
    pool.start (4);
    ExactlyOnce jobs;
    jobs.spinEvery = 1;
    std::uint32_t callerTotal = 0;
    for (std::uint32_t count : { 1u, 3u, 8u, 17u, 64u })
    {
        const auto runsBefore = pool.runs;
        const auto dispatchedBefore = pool.jobsDispatched;
        const auto callerBefore = pool.callerJobs;
        jobs.prepare (count);
        pool.run (count, &ExactlyOnce::job, &jobs);
        EXPECT_TRUE (jobs.check()) << count;
        EXPECT_EQ (pool.runs, runsBefore + 1);
        EXPECT_EQ (pool.jobsDispatched, dispatchedBefore + count);
        EXPECT_LE (pool.callerJobs - callerBefore, count);
        callerTotal += pool.callerJobs - callerBefore;
    }
    EXPECT_GT (callerTotal, 0u); // the caller always works as a participant
    EXPECT_GE (pool.waitNanos, 0);
}

// Many runs back to back with changing counts and uneven jobs, so workers often
// arrive late at a run or still look for work while the next one is published.
TEST (RenderPool, EveryIndexExactlyOnceUnderStress)
{
    for (std::uint32_t participants : { 2u, 4u, 8u })
    {
        RenderPool pool;
        pool.start (participants);
        ExactlyOnce jobs;
        jobs.spinEvery = 3;
        std::uint32_t seed = 12345;
        for (int run = 0; run < 6000; ++run)
        {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t count = 1 + (seed >> 8) % 48; // up to six jobs per participant
            jobs.prepare (count);
            pool.run (count, &ExactlyOnce::job, &jobs);
            const auto result = jobs.check();
            ASSERT_TRUE (result) << "run " << run << " with " << participants << " participants";
        }
        EXPECT_EQ (pool.runs, 6000u);
    }
}

TEST (RenderPool, ExactlyOnceWhileParallelIsSwitchedBetweenRuns)
{
    RenderPool pool;
    pool.start (6);
    ExactlyOnce jobs;
    jobs.spinEvery = 2;
    for (int run = 0; run < 3000; ++run)
    {
        if (run % 97 == 0)
            pool.setParallel ((run / 97) % 2 == 0);
        const auto count = static_cast<std::uint32_t> (1 + run % 20);
        jobs.prepare (count);
        pool.run (count, &ExactlyOnce::job, &jobs);
        ASSERT_TRUE (jobs.check()) << "run " << run;
    }
}

TEST (RenderPool, DispatchNeitherAllocatesNorTakesTheMutex)
{
    RenderPool pool;
    pool.start (8);
    ExactlyOnce jobs;
    jobs.prepare (8);
    pool.run (8, &ExactlyOnce::job, &jobs); // workers up and named
    ASSERT_TRUE (waitFor ([] { return renderThreadNames().size() == 7; }));

    // The pool's mutex serves only parked workers: held here, runs still go through.
    std::unique_lock held (pool.mutex);
    const auto before = kavrotest::allocations();
    for (int run = 0; run < 2000; ++run)
    {
        const auto count = static_cast<std::uint32_t> (8 + run % 17);
        jobs.prepare (count);
        pool.run (count, &ExactlyOnce::job, &jobs);
        ASSERT_TRUE (jobs.check());
    }
    EXPECT_EQ (kavrotest::allocations(), before);
    EXPECT_EQ (pool.runs, 2001u);
}

TEST (RenderPool, WorkersAreNamedOneToSevenAndRestartsJoinTheOldOnes)
{
    EXPECT_TRUE (renderThreadNames().empty());
    {
        RenderPool pool;
        pool.start (8);
        const std::vector<std::string> seven = { "kavro render 1", "kavro render 2", "kavro render 3", "kavro render 4",
                                                 "kavro render 5", "kavro render 6", "kavro render 7" };
        EXPECT_TRUE (waitFor ([&] { return renderThreadNames() == seven; }));

        pool.start (3); // joins all seven before the new two start
        EXPECT_EQ (pool.threads.size(), 2u);
        EXPECT_TRUE (waitFor ([&] {
            return renderThreadNames() == std::vector<std::string> { "kavro render 1", "kavro render 2" };
        }));

        pool.stop();
        EXPECT_FALSE (pool.started);
        EXPECT_TRUE (pool.threads.empty());
        // A joined thread can stay listed by the kernel for a moment after join returns.
        EXPECT_TRUE (waitFor ([] { return renderThreadNames().empty(); }));
        pool.stop(); // stopping twice does nothing
    }
    RenderPool never;
    never.stop();
    EXPECT_FALSE (never.started);
}

TEST (RenderPool, PeriodIsClampedAndOnlyChangesCount)
{
    RenderPool pool;
    EXPECT_EQ (pool.periodMicros.load(), 2667u);
    struct Case
    {
        double ms;
        std::uint32_t micros;
    };
    const Case cases[] = { { 0.5, 1000 }, { 250.0, 100000 }, { 5.3333, 5333 }, { 1.0, 1000 }, { 100.0, 100000 },
                           { -3.0, 1000 }, { 2.6667, 2666 } };
    for (const auto& c : cases)
    {
        pool.setPeriod (c.ms);
        EXPECT_EQ (pool.periodMicros.load(), c.micros) << c.ms;
    }
    const auto generation = pool.periodGeneration.load();
    pool.setPeriod (10.0);
    pool.setPeriod (10.0);
    EXPECT_EQ (pool.periodGeneration.load(), generation + 1);
}

TEST (RenderPool, AudioPriorityRequest)
{
    struct Case
    {
        double ms;
        platform::Timebase timebase;
        std::uint32_t period, computation;
    };
    const Case cases[] = {
        { 2.667, { 1, 1 }, 2'667'000, 1'333'500 },
        { 0.2, { 1, 1 }, 1'000'000, 500'000 },
        { 400.0, { 1, 1 }, 100'000'000, 50'000'000 },
        { 100.0, { 1, 1 }, 100'000'000, 50'000'000 },
        { 10.0, { 125, 3 }, 240'000, 120'000 }, // a 24 MHz time base
    };
    for (const auto& c : cases)
    {
        const auto request = RenderPool::audioPriorityRequest (c.ms, c.timebase);
        ASSERT_TRUE (request.has_value()) << c.ms;
        EXPECT_EQ (request->period, c.period) << c.ms;
        EXPECT_EQ (request->computation, c.computation) << c.ms;
        EXPECT_EQ (request->constraint, c.period) << c.ms;
        EXPECT_FALSE (request->preemptible);
    }
    EXPECT_FALSE (RenderPool::audioPriorityRequest (2.667, { 0, 1 }).has_value());
    EXPECT_FALSE (RenderPool::audioPriorityRequest (2.667, { 1, 0 }).has_value());
}

TEST (RenderPool, ParkedWorkersSkipTheRunsMadeMeanwhile)
{
    RenderPool pool;
    pool.start (4);
    pool.setParallel (false);
    std::this_thread::sleep_for (30ms); // every worker parked

    std::atomic<std::uint32_t> calls { 0 };
    const auto count = [] (void* context, std::uint32_t) { static_cast<std::atomic<std::uint32_t>*> (context)->fetch_add (1); };
    for (int i = 0; i < 50; ++i)
        pool.run (8, count, &calls);
    EXPECT_EQ (calls.load(), 400u);

    pool.setParallel (true);
    std::this_thread::sleep_for (50ms); // woken workers find nothing to do
    EXPECT_EQ (calls.load(), 400u);

    pool.run (8, count, &calls);
    EXPECT_EQ (calls.load(), 408u);
    EXPECT_EQ (pool.runs, 1u);
}

TEST (RenderPool, HookRunsOncePerGenerationOnEveryWorker)
{
    struct Hooked
    {
        std::array<std::atomic<int>, 8> calls {};
        std::atomic<int> wrongIndex { 0 };
        static void hook (void* context, std::uint32_t worker)
        {
            auto& self = *static_cast<Hooked*> (context);
            if (worker >= 3)
                self.wrongIndex.fetch_add (1);
            else
                self.calls[worker].fetch_add (1);
        }
        bool all (int n) const
        {
            return calls[0].load() == n && calls[1].load() == n && calls[2].load() == n;
        }
    } hooked;

    RenderPool pool;
    pool.workerHook = &Hooked::hook;
    pool.hookContext = &hooked;
    pool.start (4);
    EXPECT_TRUE (waitFor ([&] { return hooked.all (1); })); // a hook present at start runs in the first cycle

    pool.hookGeneration.fetch_add (1);
    EXPECT_TRUE (waitFor ([&] { return hooked.all (2); }));

    // Parked workers answer within one 20 ms wait.
    pool.setParallel (false);
    std::this_thread::sleep_for (30ms);
    const auto raised = std::chrono::steady_clock::now();
    pool.hookGeneration.fetch_add (1);
    EXPECT_TRUE (waitFor ([&] { return hooked.all (3); }));
    EXPECT_LT (std::chrono::steady_clock::now() - raised, 200ms);

    std::this_thread::sleep_for (60ms);
    EXPECT_TRUE (hooked.all (3)); // once per change, not once per cycle
    EXPECT_EQ (hooked.wrongIndex.load(), 0);
    EXPECT_EQ (hooked.calls[3].load(), 0);
}

#if defined(__x86_64__)
TEST (RenderPool, WorkersRunWithTheCallersFloatingPointControl)
{
    struct Seen
    {
        std::array<std::atomic<std::uint32_t>, 64> bits {};
        static void job (void* context, std::uint32_t index)
        {
            volatile float x = 1.0f;
            for (int i = 0; i < 2000; ++i)
                x = x * 1.0001f;
            static_cast<Seen*> (context)->bits[index] = _mm_getcsr() & 0xffc0u;
        }
    };

    RenderPool pool;
    pool.start (8);
    const auto original = _mm_getcsr();
    // Flush-to-zero, denormals-are-zero and rounding toward zero on the caller.
    const std::uint32_t wanted = (original & 0xffc0u & ~0x6000u) | 0x8040u | 0x6000u;
    for (std::uint32_t round = 0; round < 2; ++round)
    {
        const std::uint32_t expected = round == 0 ? wanted : (original & 0xffc0u);
        _mm_setcsr (expected | (_mm_getcsr() & 0x3fu));
        for (int repeat = 0; repeat < 20; ++repeat)
        {
            Seen seen;
            pool.run (64, &Seen::job, &seen);
            for (std::uint32_t i = 0; i < 64; ++i)
                ASSERT_EQ (seen.bits[i].load(), expected) << "index " << i << " round " << round;
        }
    }
    _mm_setcsr (original);
}
#endif
