#pragma once

// The operating system's thread services the engine relies on: naming the
// calling thread, real-time and background scheduling, the absolute-time base,
// performance-core counts and per-thread processor time. Every call acts on the
// calling thread unless it says otherwise; failures are reported by the result
// only, so callers are free to ignore them.

#include <cstdint>
#include <vector>

namespace platform
{
// Longest thread name the system keeps, in bytes, without the terminating zero.
inline constexpr std::size_t maxThreadNameBytes = 15;

// Names the calling thread. A name longer than the system allows is cut at
// maxThreadNameBytes (never inside a multi-byte character), so the front of the
// name, which says whose thread it is, always survives. Null names nothing.
bool setThisThreadName (const char* name) noexcept;

// Writes the cut name that setThisThreadName would give the thread into out
// (at least maxThreadNameBytes + 1 bytes).
void cutThreadName (const char* name, char* out, std::size_t outBytes) noexcept;

// A handle for the calling thread that compares equal to ThreadRecord::handle
// of the same thread; never null. Cheap enough to call every audio block.
using ThreadHandle = void*;
ThreadHandle currentThread() noexcept;

// Ratio that turns absolute-time units into nanoseconds (ns = units x numer / denom).
struct Timebase
{
    std::uint32_t numer = 0;
    std::uint32_t denom = 0;
};
Timebase absoluteTimebase() noexcept;

// A real-time scheduling request in absolute-time units: the thread wants
// `computation` units of processor time in every `period`, finished within
// `constraint` of the period's start.
struct TimeConstraint
{
    std::uint32_t period = 0;
    std::uint32_t computation = 0;
    std::uint32_t constraint = 0;
    bool preemptible = false;
};

// Puts the calling thread under the real-time policy. On Linux this is
// SCHED_FIFO at a middle real-time priority, which has no use for the times;
// the thread's timer slack is made small as well, so its short sleeps stay
// short even where the policy is refused for want of privilege (false then).
bool setThisThreadTimeConstraint (const TimeConstraint& request) noexcept;

// Background scheduling classes, lowest first.
enum class QosClass
{
    utility,
    userInitiated,
    userInteractive
};

// Gives the calling thread a scheduling class. On Linux the classes are nice
// levels of the thread (niceLevelOf); raising priority may need privilege.
bool setThisThreadQos (QosClass qos) noexcept;
int niceLevelOf (QosClass qos) noexcept;

// Number of performance cores, or 0 where the system does not tell them apart
// (callers then use the number of logical processors).
std::uint32_t performanceCores() noexcept;

// One thread of this process as the system reports it.
struct ThreadRecord
{
    std::uint64_t id = 0;        // system-wide thread id
    std::uint64_t cpuNanos = 0;  // user plus system processor time so far
    ThreadHandle handle = nullptr;
    char name[64] = {};
};

// Fills out with every thread of the process whose records could be read
// (threads that end while the list is being made are left out). False when the
// list itself could not be had; out is then empty.
bool listThreads (std::vector<ThreadRecord>& out);
} // namespace platform
