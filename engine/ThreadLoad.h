#pragma once

// Processor time used per kind of thread between two looks, for the
// performance view. Walks every thread of the process and allocates while it
// does so: for a timer on the message thread, never for the audio thread.

#include "engine/Threads.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform
{
struct ThreadRecord;
}

namespace engine
{
struct ThreadLoadSnapshot
{
    bool valid = false;   // false for the first sample and when threads could not be listed
    double seconds = 0.0; // wall time between the two samples
    std::array<double, threadRoleCount> load {};           // per ThreadRole, in cores (1.0 = one busy core)
    std::array<std::uint32_t, threadRoleCount> threads {}; // threads met per ThreadRole
    double total = 0.0;   // sum of the loads, at most cores
    std::uint32_t cores = 1;
};

class ThreadLoad
{
public:
    struct Seen
    {
        std::uint64_t cpuNanos = 0; // processor time at the thread's last sample
        std::uint32_t pass = 0;     // the sample in which it was last met
    };

    static bool supported() noexcept { return true; }

    // Samples every thread of the process. audio and ui are the handles
    // (currentThreadHandle) of the audio and message threads, or null.
    ThreadLoadSnapshot sample (void* audio, void* ui);

    // The accounting step of sample(), on a given list of threads taken at
    // nowNanos (steady clock); a null list stands for a failed listing.
    ThreadLoadSnapshot sampleFrom (const std::vector<platform::ThreadRecord>* list, std::uint64_t nowNanos, void* audio,
                                   void* ui);

    const ThreadLoadSnapshot& last() const noexcept { return snapshot; }

private:
    std::unordered_map<std::uint64_t, Seen> seen;
    std::uint64_t lastSample = 0;
    std::uint32_t pass = 0;
    ThreadLoadSnapshot snapshot;
    std::vector<platform::ThreadRecord> scratch;
};
} // namespace engine
