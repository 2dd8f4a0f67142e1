// One block's eight track renders (jobs of 20 us each) on the render pool
// against the same jobs inline, per 256-frame block at 48 kHz.
//
// "Hot" runs blocks back to back, so the workers are always spinning; "Paced"
// leaves the rest of a block period between runs, as the audio callback does,
// so the workers have gone to their naps when a block arrives, and times only
// the runs.

#include "BenchSupport.h"
#include "engine/RenderPool.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr std::uint32_t kJobs = 8;

// A track's stand-in: keeps its core busy for 20 microseconds, so the figures
// show what the pool adds and do not move with the processor's clock speed.
struct Tracks
{
    std::array<std::uint64_t, kJobs> spins {};

    static void render (void* context, std::uint32_t index)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (20);
        std::uint64_t n = 0;
        while (std::chrono::steady_clock::now() < end)
            ++n;
        static_cast<Tracks*> (context)->spins[index] += n;
    }
};

Tracks& tracks()
{
    static Tracks t;
    return t;
}

void BM_RenderPoolHot (benchmark::State& state)
{
    auto& t = tracks();
    engine::RenderPool pool;
    pool.start (static_cast<std::uint32_t> (state.range (0))); // 1: no workers, every job inline
    for (auto _ : state)
        pool.run (kJobs, &Tracks::render, &t);
    kavrobench::reportDeadline (state, kBlock, kRate);
    state.counters["caller_jobs"] = pool.runs > 0 ? static_cast<double> (pool.callerJobs) / pool.runs : kJobs;
}
BENCHMARK (BM_RenderPoolHot)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Unit (benchmark::kMicrosecond)->UseRealTime();

void BM_RenderPoolPaced (benchmark::State& state)
{
    auto& t = tracks();
    engine::RenderPool pool;
    pool.start (static_cast<std::uint32_t> (state.range (0)));
    // The caller stands for the audio thread, which runs under the real-time policy.
    sched_param normal {};
    int normalPolicy = SCHED_OTHER;
    pthread_getschedparam (pthread_self(), &normalPolicy, &normal);
    engine::RenderPool::raiseToAudioPriority (kBlock * 1000.0 / kRate);
    const auto period = std::chrono::microseconds (static_cast<int> (kBlock * 1e6 / kRate));
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        next += period;
        const auto began = std::chrono::steady_clock::now();
        pool.run (kJobs, &Tracks::render, &t);
        const auto ended = std::chrono::steady_clock::now();
        state.SetIterationTime (std::chrono::duration<double> (ended - began).count());
        std::this_thread::sleep_until (next);
    }
    pthread_setschedparam (pthread_self(), normalPolicy, &normal);
    kavrobench::reportDeadline (state, kBlock, kRate);
    state.counters["wait_us"] = pool.runs > 0 ? static_cast<double> (pool.waitNanos) / 1000.0 / pool.runs : 0.0;
}
BENCHMARK (BM_RenderPoolPaced)
    ->Arg (1)
    ->Arg (2)
    ->Arg (4)
    ->Arg (8)
    ->Unit (benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations (2000);
} // namespace

BENCHMARK_MAIN();
