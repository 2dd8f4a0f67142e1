#pragma once

// A small fork-join pool of real-time worker threads. `run` calls a job once
// for every index of a block's independent pieces of work, on the calling
// (audio) thread and on up to seven workers at once, and returns when every
// call has returned. The caller's side takes no lock, allocates nothing and
// never sleeps; workers spin briefly after each run, then nap, and park on a
// condition variable while parallel work is switched off.
//
// Owners (the processor and every engine shell) hold a pool by value. Fields
// are public as the owners use them: they assign workerHook and hookContext
// before start, raise hookGeneration to make every worker call the hook again,
// read threads.size() and parallel, and read and clear the four counters after
// a block. The rest is the pool's own.

#include "platform/Threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace engine
{
class RenderPool
{
public:
    // Called once for each index of a run; must be safe to call for different
    // indices at once, must not block, throw or call run on the same pool.
    using Job = void (*) (void* context, std::uint32_t index);
    // Called on a worker whenever hookGeneration changes (worker index 0..).
    using WorkerHook = void (*) (void* context, std::uint32_t worker);

    // Most participants (caller plus workers) the environment may ask for.
    static constexpr std::uint32_t maxSuggested = 8;
    // Period after construction, in microseconds, and the limits of setPeriod.
    static constexpr std::uint32_t defaultPeriodMicros = 2667;
    static constexpr std::uint32_t minPeriodMicros = 1000;
    static constexpr std::uint32_t maxPeriodMicros = 100000;

    RenderPool() = default;
    ~RenderPool();
    RenderPool (const RenderPool&) = delete;
    RenderPool& operator= (const RenderPool&) = delete;

    // Participants (caller plus workers) to use when none is given: from
    // KAVRO_WORKERS when set, else from the number of (performance) cores.
    static std::uint32_t suggestedWorkers();
    // The same rule on a given variable text (null: not set) and core count.
    static std::uint32_t suggestedWorkersFrom (const char* workersVariable, std::uint32_t cores) noexcept;

    // Stops any workers, then starts count - 1 new ones (0: suggestedWorkers()).
    // May throw std::system_error when a thread cannot be made; the workers made
    // before keep running until the next stop or start.
    void start (std::uint32_t count);
    // Makes every worker return and joins it. Not while a run is in progress.
    void stop();
    // The audio block period in milliseconds, so workers renew their real-time priority.
    void setPeriod (double milliseconds) noexcept;
    // Switches parallel runs on or off; off parks the workers.
    void setParallel (bool on) noexcept;
    bool isParallel() const noexcept { return parallel.load (std::memory_order_acquire); }

    // Calls job(context, i) once for every i in 0..count-1 and returns when all
    // calls have returned. Inline and in ascending order without workers or
    // while parallel runs are off.
    void run (std::uint32_t count, Job job, void* context) noexcept;
    // Takes indices of the current run until none is left, runs each, and
    // returns how many it ran.
    std::uint32_t drain() noexcept;

    // The real-time request for a period in milliseconds in the given time
    // base: period clamped to 1..100 ms, computation half of it (at most 50 ms),
    // not preemptible. None when the time base is unusable.
    static std::optional<platform::TimeConstraint> audioPriorityRequest (double milliseconds,
                                                                         platform::Timebase timebase) noexcept;
    // Gives the calling thread the real-time policy for that period; a failure is ignored.
    static void raiseToAudioPriority (double milliseconds) noexcept;

    std::vector<std::thread> threads;
    bool started = false;
    std::atomic<bool> stopping { false };
    std::atomic<std::uint32_t> generation { 0 };
    // The current run's index counter: the run's count in the upper 32 bits and
    // the next index to hand out in the lower ones, so an index is always taken
    // together with the count of the run it belongs to (see claim()).
    std::atomic<std::uint64_t> nextIndex { 0 };
    std::atomic<std::uint32_t> remaining { 0 };
    std::uint32_t jobCount = 0;
    Job job = nullptr;
    void* jobContext = nullptr;
    std::atomic<std::uint32_t> controlWord { 0 };
    std::atomic<bool> parallel { true };
    std::mutex mutex;
    std::condition_variable wake;
    WorkerHook workerHook = nullptr;
    void* hookContext = nullptr;
    std::atomic<std::uint32_t> hookGeneration { 0 };
    std::atomic<std::uint32_t> periodMicros { defaultPeriodMicros };
    std::atomic<std::uint32_t> periodGeneration { 0 };
    std::int64_t waitNanos = 0;
    std::uint32_t runs = 0;
    std::uint32_t jobsDispatched = 0;
    std::uint32_t callerJobs = 0;

private:
    void workerLoop (std::uint32_t index);
    bool claim (std::uint32_t& index) noexcept;
};
} // namespace engine
