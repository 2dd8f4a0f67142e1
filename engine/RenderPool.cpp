#include "engine/RenderPool.h"

#include "engine/Threads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace engine
{
namespace
{
// One spin-wait hint to the processor.
inline void pauseHint() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile ("yield");
#endif
}

// The calling thread's floating-point control bits (rounding, flush-to-zero,
// denormals-are-zero, exception masks) without its exception flags.
inline std::uint32_t readControlBits() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return _mm_getcsr() & 0xffc0u;
#elif defined(__aarch64__)
    std::uint64_t fpcr;
    asm volatile ("mrs %0, fpcr" : "=r"(fpcr));
    return static_cast<std::uint32_t> (fpcr);
#else
    return 0;
#endif
}

// Loads control bits taken by readControlBits, keeping this thread's own flags.
inline void applyControlBits (std::uint32_t bits) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr ((bits & 0xffc0u) | (_mm_getcsr() & 0x3fu));
#elif defined(__aarch64__)
    const std::uint64_t fpcr = bits;
    asm volatile ("msr fpcr, %0" : : "r"(fpcr));
#else
    (void) bits;
#endif
}

std::int64_t steadyNanos() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

RenderPool::~RenderPool()
{
    stop();
}

std::uint32_t RenderPool::suggestedWorkersFrom (const char* workersVariable, std::uint32_t cores) noexcept
{
    if (workersVariable != nullptr)
    {
        // Read as atoi reads (no number is 0), but saturating instead of overflowing.
        const long value = std::strtol (workersVariable, nullptr, 10);
        return static_cast<std::uint32_t> (std::clamp (value, 1L, static_cast<long> (maxSuggested)));
    }
    const std::uint32_t n = std::max (cores, 1u);
    return std::min (n >= 3 ? n - 1 : n, 3u);
}

std::uint32_t RenderPool::suggestedWorkers()
{
    std::uint32_t cores = platform::performanceCores();
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    return suggestedWorkersFrom (std::getenv ("KAVRO_WORKERS"), cores);
}

void RenderPool::start (std::uint32_t count)
{
    if (started || ! threads.empty())
        stop();
    if (count == 0)
        count = suggestedWorkers();

    stopping.store (false, std::memory_order_release);
    started = true;
    if (count >= 2)
    {
        threads.reserve (count - 1);
        for (std::uint32_t i = 0; i + 1 < count; ++i)
            threads.emplace_back ([this, i] { workerLoop (i); });
    }
}

void RenderPool::stop()
{
    if (! started && threads.empty())
        return;
    stopping.store (true, std::memory_order_release);
    generation.fetch_add (1, std::memory_order_seq_cst); // spinning workers look at once
    wake.notify_all(); // a parked worker that misses this sees stopping after its 20 ms wait
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
    threads.clear();
    started = false;
}

void RenderPool::setPeriod (double milliseconds) noexcept
{
    const double micros = milliseconds * 1000.0;
    std::uint32_t value = minPeriodMicros;
    if (micros >= static_cast<double> (maxPeriodMicros))
        value = maxPeriodMicros;
    else if (micros > static_cast<double> (minPeriodMicros))
        value = static_cast<std::uint32_t> (micros);
    if (periodMicros.exchange (value, std::memory_order_acq_rel) != value)
        periodGeneration.fetch_add (1, std::memory_order_release);
}

void RenderPool::setParallel (bool on) noexcept
{
    const bool was = parallel.exchange (on, std::memory_order_acq_rel);
    if (on && ! was)
        wake.notify_all();
}

// Takes the next index of whatever run is being handed out. The index and the
// count of its run come from one atomic word, so a worker that looks late can
// never take an index of a newer run under an older run's count; and since it
// reads job and jobContext only after taking an index that is not finished yet,
// the caller cannot have moved on to another run meanwhile.
bool RenderPool::claim (std::uint32_t& index) noexcept
{
    auto ticket = nextIndex.load (std::memory_order_acquire);
    for (;;)
    {
        const auto count = static_cast<std::uint32_t> (ticket >> 32);
        const auto next = static_cast<std::uint32_t> (ticket);
        if (next >= count)
            return false;
        if (nextIndex.compare_exchange_weak (ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            index = next;
            return true;
        }
    }
}

std::uint32_t RenderPool::drain() noexcept
{
    std::uint32_t ran = 0;
    std::uint32_t index = 0;
    while (claim (index))
    {
        job (jobContext, index);
        remaining.fetch_sub (1, std::memory_order_acq_rel);
        ++ran;
    }
    return ran;
}

void RenderPool::run (std::uint32_t count, Job jobToRun, void* context) noexcept
{
    if (count == 0 || jobToRun == nullptr)
        return;

    if (threads.empty() || ! parallel.load (std::memory_order_acquire))
    {
        for (std::uint32_t i = 0; i < count; ++i)
            jobToRun (context, i);
        return;
    }

    job = jobToRun;
    jobContext = context;
    controlWord.store (readControlBits(), std::memory_order_relaxed);
    jobCount = count;
    remaining.store (count, std::memory_order_relaxed);
    nextIndex.store (static_cast<std::uint64_t> (count) << 32, std::memory_order_release);
    generation.fetch_add (1, std::memory_order_seq_cst);

    const auto mine = drain();

    ++runs;
    jobsDispatched += count;
    callerJobs += mine;

    if (remaining.load (std::memory_order_acquire) != 0)
    {
        const auto began = steadyNanos();
        while (remaining.load (std::memory_order_acquire) != 0)
            pauseHint();
        waitNanos += steadyNanos() - began;
    }
}

void RenderPool::workerLoop (std::uint32_t index)
{
    char name[32];
    std::snprintf (name, sizeof (name), "kavro render %u", index + 1);
    nameThisThread (name);

    auto seenPeriod = periodGeneration.load (std::memory_order_acquire);
    raiseToAudioPriority (periodMicros.load (std::memory_order_acquire) / 1000.0);
    auto seen = generation.load (std::memory_order_acquire);
    auto applied = readControlBits();
    if (stopping.load (std::memory_order_acquire))
        return;
    std::uint32_t idle = 1;
    std::int64_t seenHook = -1; // so a hook present at start is called in the first cycle

    for (;;)
    {
        if (const auto g = periodGeneration.load (std::memory_order_acquire); g != seenPeriod)
        {
            seenPeriod = g;
            raiseToAudioPriority (periodMicros.load (std::memory_order_acquire) / 1000.0);
        }

        if (const auto h = hookGeneration.load (std::memory_order_acquire); static_cast<std::int64_t> (h) != seenHook)
        {
            if (workerHook != nullptr)
                workerHook (hookContext, index);
            seenHook = h;
        }

        if (! parallel.load (std::memory_order_acquire))
        {
            std::unique_lock lock (mutex);
            wake.wait_for (lock, std::chrono::milliseconds (20), [this] {
                return parallel.load (std::memory_order_acquire) || stopping.load (std::memory_order_acquire);
            });
            seen = generation.load (std::memory_order_acquire); // runs made meanwhile ran inline
            lock.unlock();
            idle = 1;
            if (stopping.load (std::memory_order_acquire))
                return;
            continue;
        }

        const auto current = generation.load (std::memory_order_acquire);
        if (current == seen)
        {
            if (idle < 64)
                pauseHint();
            else if (idle < 114)
                std::this_thread::sleep_for (std::chrono::microseconds (10));
            else
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            ++idle;
            if (stopping.load (std::memory_order_acquire))
                return;
            continue;
        }

        if (stopping.load (std::memory_order_acquire))
            return;

        std::uint32_t taken = 0;
        while (claim (taken))
        {
            // Read after the claim, so it is the control word of the run the index belongs to.
            if (const auto bits = controlWord.load (std::memory_order_relaxed); bits != applied)
            {
                applyControlBits (bits);
                applied = bits;
            }
            job (jobContext, taken);
            remaining.fetch_sub (1, std::memory_order_acq_rel);
        }

        seen = current;
        idle = 1;
        if (stopping.load (std::memory_order_acquire))
            return;
    }
}

std::optional<platform::TimeConstraint> RenderPool::audioPriorityRequest (double milliseconds,
                                                                          platform::Timebase timebase) noexcept
{
    if (timebase.numer == 0 || timebase.denom == 0)
        return std::nullopt;
    const double p = milliseconds >= 1.0 ? std::min (milliseconds, 100.0) : 1.0; // NaN reads as the shortest
    const double c = std::min (50.0, p / 2.0);
    const auto units = [&] (double ms) {
        const double u = ms * 1000000.0 * timebase.denom / timebase.numer;
        return u >= static_cast<double> (std::numeric_limits<std::uint32_t>::max())
                   ? std::numeric_limits<std::uint32_t>::max()
                   : static_cast<std::uint32_t> (u);
    };
    platform::TimeConstraint request;
    request.period = units (p);
    request.computation = units (c);
    request.constraint = units (p);
    request.preemptible = false;
    return request;
}

void RenderPool::raiseToAudioPriority (double milliseconds) noexcept
{
    if (const auto request = audioPriorityRequest (milliseconds, platform::absoluteTimebase()))
        platform::setThisThreadTimeConstraint (*request);
}
} // namespace engine
