#include "engine/ThreadLoad.h"

#include "platform/Threads.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine
{
ThreadLoadSnapshot ThreadLoad::sample (void* audio, void* ui)
{
    const auto now = static_cast<std::uint64_t> (
        std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count());
    const bool listed = platform::listThreads (scratch) && ! scratch.empty();
    return sampleFrom (listed ? &scratch : nullptr, now, audio, ui);
}

ThreadLoadSnapshot ThreadLoad::sampleFrom (const std::vector<platform::ThreadRecord>* list, std::uint64_t now, void* audio,
                                           void* ui)
{
    ThreadLoadSnapshot fresh;
    fresh.cores = std::max (1u, std::thread::hardware_concurrency());

    if (list == nullptr || list->empty())
    {
        snapshot = fresh;
        return snapshot;
    }

    ++pass;
    const bool hadPrevious = lastSample != 0;
    std::array<std::uint64_t, threadRoleCount> sums {};

    for (const auto& thread : *list)
    {
        const bool isAudio = thread.handle != nullptr && thread.handle == audio;
        const bool isUI = thread.handle != nullptr && thread.handle == ui;
        const auto role = static_cast<std::size_t> (classifyThread (thread.name, isAudio, isUI));
        ++fresh.threads[role];

        const auto cpu = thread.cpuNanos;
        if (auto found = seen.find (thread.id); found != seen.end())
        {
            if (cpu > found->second.cpuNanos)
                sums[role] += cpu - found->second.cpuNanos;
            found->second = { cpu, pass };
        }
        else
        {
            if (hadPrevious)
                sums[role] += cpu; // born since the last sample
            seen.emplace (thread.id, Seen { cpu, pass });
        }
    }

    std::erase_if (seen, [this] (const auto& entry) { return entry.second.pass != pass; });

    if (hadPrevious && now > lastSample)
    {
        const double dt = static_cast<double> (now - lastSample);
        const double cores = static_cast<double> (fresh.cores);
        fresh.valid = true;
        fresh.seconds = dt * 1e-9;
        double total = 0.0;
        for (std::size_t r = 0; r < sums.size(); ++r)
        {
            fresh.load[r] = std::clamp (static_cast<double> (sums[r]) / dt, 0.0, cores);
            total += fresh.load[r];
        }
        fresh.total = std::min (total, cores);
    }

    lastSample = now;
    snapshot = fresh;
    return snapshot;
}
} // namespace engine
