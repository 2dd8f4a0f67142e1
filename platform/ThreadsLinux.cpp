// Linux implementation of platform/Threads.h.

#include "platform/Threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Priority of the render threads within SCHED_FIFO (1..99): in the middle, so
// an audio server's own callback threads, usually higher, still come first.
constexpr int kRealtimePriority = 50;

// Timer slack of a real-time thread: its 10 microsecond naps must not grow to
// the default 50 microseconds.
constexpr unsigned long kRealtimeSlackNanos = 1000;

bool readSmallFile (const char* path, char* buffer, std::size_t size, std::size_t& length) noexcept
{
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    length = 0;
    while (length + 1 < size)
    {
        const ssize_t got = ::read (fd, buffer + length, size - 1 - length);
        if (got <= 0)
            break;
        length += static_cast<std::size_t> (got);
    }
    ::close (fd);
    buffer[length] = 0;
    return length > 0;
}

// Reads name and processor time from one line of /proc/<pid>/task/<tid>/stat:
// "tid (name) state f4 ... f13 utime stime ...". The name may hold blanks and
// parentheses, hence the search for the last ')'.
bool parseStat (const char* text, ThreadRecord& record, std::uint64_t ticksPerSecond) noexcept
{
    const char* open = std::strchr (text, '(');
    const char* close = std::strrchr (text, ')');
    if (open == nullptr || close == nullptr || close < open)
        return false;

    const auto nameLength = std::min (static_cast<std::size_t> (close - open - 1), sizeof (record.name) - 1);
    std::memcpy (record.name, open + 1, nameLength);
    record.name[nameLength] = 0;

    const char* p = close + 1;
    while (*p == ' ')
        ++p;
    if (*p == 0)
        return false;
    ++p; // the state letter

    std::uint64_t utime = 0, stime = 0;
    for (int field = 4; field <= 15; ++field)
    {
        char* end = nullptr;
        const auto value = std::strtoull (p, &end, 10);
        if (end == p)
            return false;
        if (field == 14)
            utime = value;
        if (field == 15)
            stime = value;
        p = end;
    }
    const std::uint64_t ticks = utime + stime;
    record.cpuNanos = ticks / ticksPerSecond * 1000000000ull + ticks % ticksPerSecond * 1000000000ull / ticksPerSecond;
    return true;
}
} // namespace

void cutThreadName (const char* name, char* out, std::size_t outBytes) noexcept
{
    if (outBytes == 0)
        return;
    std::size_t n = name != nullptr ? std::strlen (name) : 0;
    if (n > maxThreadNameBytes)
    {
        n = maxThreadNameBytes;
        // Do not leave half of a UTF-8 character at the end.
        while (n > 0 && (static_cast<unsigned char> (name[n]) & 0xC0u) == 0x80u)
            --n;
    }
    n = std::min (n, outBytes - 1);
    if (n > 0)
        std::memcpy (out, name, n);
    out[n] = 0;
}

bool setThisThreadName (const char* name) noexcept
{
    if (name == nullptr)
        return false;
    char cut[maxThreadNameBytes + 1];
    cutThreadName (name, cut, sizeof (cut));
    return ::pthread_setname_np (::pthread_self(), cut) == 0;
}

ThreadHandle currentThread() noexcept
{
    // The thread id: the same number the process's task list reports.
    thread_local const auto tid = static_cast<std::uintptr_t> (::gettid());
    return reinterpret_cast<ThreadHandle> (tid);
}

Timebase absoluteTimebase() noexcept
{
    return { 1, 1 }; // absolute time is counted in nanoseconds here
}

bool setThisThreadTimeConstraint (const TimeConstraint& request) noexcept
{
    if (request.period == 0)
        return false;
    ::prctl (PR_SET_TIMERSLACK, kRealtimeSlackNanos, 0, 0, 0);
    sched_param param {};
    param.sched_priority = kRealtimePriority;
    return ::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &param) == 0;
}

int niceLevelOf (QosClass qos) noexcept
{
    switch (qos)
    {
        case QosClass::userInteractive: return -5;
        case QosClass::userInitiated: return 0;
        case QosClass::utility: break;
    }
    return 5;
}

bool setThisThreadQos (QosClass qos) noexcept
{
    // On Linux a nice level set for a thread id applies to that thread alone.
    return ::setpriority (PRIO_PROCESS, static_cast<id_t> (::gettid()), niceLevelOf (qos)) == 0;
}

std::uint32_t performanceCores() noexcept
{
    return 0; // Linux does not report performance and efficiency cores apart
}

bool listThreads (std::vector<ThreadRecord>& out)
{
    out.clear();
    DIR* dir = ::opendir ("/proc/self/task");
    if (dir == nullptr)
        return false;

    const long clock = ::sysconf (_SC_CLK_TCK);
    const std::uint64_t ticksPerSecond = clock > 0 ? static_cast<std::uint64_t> (clock) : 100;

    while (const dirent* entry = ::readdir (dir))
    {
        char* end = nullptr;
        const auto tid = std::strtoull (entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0 || tid == 0)
            continue;

        char path[64];
        char text[1024];
        std::size_t length = 0;
        std::snprintf (path, sizeof (path), "/proc/self/task/%llu/stat", static_cast<unsigned long long> (tid));
        if (! readSmallFile (path, text, sizeof (text), length))
            continue; // the thread ended meanwhile

        ThreadRecord record;
        record.id = tid;
        record.handle = reinterpret_cast<ThreadHandle> (static_cast<std::uintptr_t> (tid));
        if (parseStat (text, record, ticksPerSecond))
            out.push_back (record);
    }
    ::closedir (dir);
    return true;
}
} // namespace platform
