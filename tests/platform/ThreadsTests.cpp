#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
std::string nameOfThisThread()
{
    char name[64] = {};
    pthread_getname_np (pthread_self(), name, sizeof (name));
    return name;
}

std::uint64_t threadCpuNanos()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t> (t.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t> (t.tv_nsec);
}

// Runs body on a fresh thread, so scheduling changes never touch the test's own thread.
template <typename Body>
void onFreshThread (Body body)
{
    std::thread thread (body);
    thread.join();
}

const platform::ThreadRecord* findThread (const std::vector<platform::ThreadRecord>& list, platform::ThreadHandle handle)
{
    for (const auto& record : list)
        if (record.handle == handle)
            return &record;
    return nullptr;
}
} // namespace

TEST (PlatformThreads, LongNamesAreCutToWhatTheSystemKeeps)
{
    struct Case
    {
        const char* name;
        const char* kept;
    };
    const Case cases[] = {
        { "kavro render 7", "kavro render 7" },
        { "kavro 123456789", "kavro 123456789" },         // exactly 15 bytes
        { "kavro spectral analysis", "kavro spectral " }, // the prefix survives, the tail goes
        { "kavro remote client", "kavro remote cl" },
        { "", "" },
        { "kavro \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9", "kavro \xc3\xa9t\xc3\xa9 \xc3\xa9t" }, // 16 bytes: 'é' is not split
        { "kavro ab\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9x", "kavro ab\xc3\xa9\xc3\xa9\xc3\xa9" }, // a two-byte letter at bytes 15-16
    };
    for (const auto& c : cases)
    {
        char out[platform::maxThreadNameBytes + 1];
        platform::cutThreadName (c.name, out, sizeof (out));
        EXPECT_STREQ (out, c.kept) << c.name;

        std::string seen;
        bool named = false;
        onFreshThread ([&] {
            named = platform::setThisThreadName (c.name);
            seen = nameOfThisThread();
        });
        EXPECT_TRUE (named) << c.name;
        EXPECT_EQ (seen, c.kept) << c.name;
    }
}

TEST (PlatformThreads, HandlesTellThreadsApartAndMatchTheThreadList)
{
    const auto mine = platform::currentThread();
    EXPECT_NE (mine, nullptr);
    EXPECT_EQ (platform::currentThread(), mine);

    platform::ThreadHandle other = nullptr;
    std::vector<platform::ThreadRecord> list;
    bool listed = false;
    onFreshThread ([&] {
        platform::setThisThreadName ("kavro probe");
        other = platform::currentThread();
        listed = platform::listThreads (list);
    });
    EXPECT_NE (other, mine);
    ASSERT_TRUE (listed);

    const auto* probe = findThread (list, other);
    ASSERT_NE (probe, nullptr);
    EXPECT_STREQ (probe->name, "kavro probe");
    EXPECT_NE (findThread (list, mine), nullptr);
}

TEST (PlatformThreads, ListedProcessorTimeGrowsWithWork)
{
    std::atomic<bool> go { false }, done { false };
    platform::ThreadHandle busy = nullptr;
    std::thread worker ([&] {
        busy = platform::currentThread();
        go = true;
        // 150 ms of the thread's own processor time, however busy the machine is.
        volatile double x = 1.0;
        while (threadCpuNanos() < 150'000'000)
            x = x * 1.0000001 + 1e-9;
        done = true;
        while (done.load()) // stays alive until the test has looked
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    while (! go.load())
        std::this_thread::yield();
    while (! done.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    std::vector<platform::ThreadRecord> list;
    ASSERT_TRUE (platform::listThreads (list));
    const auto* record = findThread (list, busy);
    ASSERT_NE (record, nullptr);
    // Counted in clock ticks of at most 10 ms.
    EXPECT_GE (record->cpuNanos, 130'000'000u);
    EXPECT_LE (record->cpuNanos, 2'000'000'000u);
    done = false;
    worker.join();
}

TEST (PlatformThreads, BackgroundClassesAreNiceLevelsOfTheThreadAlone)
{
    EXPECT_GT (platform::niceLevelOf (platform::QosClass::utility), platform::niceLevelOf (platform::QosClass::userInitiated));
    EXPECT_GT (platform::niceLevelOf (platform::QosClass::userInitiated),
               platform::niceLevelOf (platform::QosClass::userInteractive));

    const int before = getpriority (PRIO_PROCESS, static_cast<id_t> (gettid()));
    int after = 0;
    bool set = false;
    onFreshThread ([&] {
        set = platform::setThisThreadQos (platform::QosClass::utility); // lowering priority needs no privilege
        after = getpriority (PRIO_PROCESS, static_cast<id_t> (gettid()));
    });
    EXPECT_TRUE (set);
    EXPECT_EQ (after, platform::niceLevelOf (platform::QosClass::utility));
    EXPECT_EQ (getpriority (PRIO_PROCESS, static_cast<id_t> (gettid())), before);
}

TEST (PlatformThreads, TimeConstraintIsTheRealTimeClassWhenAllowed)
{
    EXPECT_EQ (platform::absoluteTimebase().numer, 1u);
    EXPECT_EQ (platform::absoluteTimebase().denom, 1u);

    onFreshThread ([] {
        EXPECT_FALSE (platform::setThisThreadTimeConstraint ({})); // no period: nothing to ask for

        platform::TimeConstraint request;
        request.period = 2'667'000;
        request.computation = 1'333'500;
        request.constraint = 2'667'000;
        const bool granted = platform::setThisThreadTimeConstraint (request);
        int policy = -1;
        sched_param param {};
        pthread_getschedparam (pthread_self(), &policy, &param);
        if (granted)
            EXPECT_EQ (policy, SCHED_FIFO);
        else
            EXPECT_EQ (policy, SCHED_OTHER); // refused for want of privilege: left as it was
    });
}
