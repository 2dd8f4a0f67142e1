#include "engine/ThreadLoad.h"
#include "engine/Threads.h"
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
using engine::ThreadRole;

std::size_t roleIndex (ThreadRole role)
{
    return static_cast<std::size_t> (role);
}

platform::ThreadRecord record (std::uint64_t id, std::uint64_t cpuNanos, const char* name = "kavro x")
{
    platform::ThreadRecord r;
    r.id = id;
    r.cpuNanos = cpuNanos;
    r.handle = reinterpret_cast<void*> (static_cast<std::uintptr_t> (id));
    std::snprintf (r.name, sizeof (r.name), "%s", name);
    return r;
}
} // namespace

TEST (Threads, RoleNames)
{
    const char* names[] = { "AUDIO", "RENDER POOL", "UI", "WORKERS", "OTHER" };
    for (int r = 0; r < engine::threadRoleCount; ++r)
        EXPECT_STREQ (engine::threadRoleName (static_cast<ThreadRole> (r)), names[r]);
    EXPECT_STREQ (engine::threadRoleName (static_cast<ThreadRole> (9)), "OTHER");
}

TEST (Threads, ClassificationByNameAndFlags)
{
    struct Case
    {
        const char* name;
        bool audio, ui;
        ThreadRole role;
    };
    const Case cases[] = {
        { "kavro render 3", false, false, ThreadRole::renderPool },
        { "KAVRO RENDER 3", false, false, ThreadRole::renderPool },
        { "kavro render 3", true, false, ThreadRole::audio },
        { "kavro render 3", false, true, ThreadRole::ui },
        { "anything", true, true, ThreadRole::audio },
        { "KAVRO MIDI OUT", false, false, ThreadRole::workers },
        { "kavro spectral ", false, false, ThreadRole::workers },
        { "kavro", false, false, ThreadRole::workers },
        { "kavr", false, false, ThreadRole::other },
        { "kavro ui paint", false, false, ThreadRole::ui },
        { "OpenGL Renderer", false, false, ThreadRole::ui },
        { "opengl renderer", false, false, ThreadRole::ui },
        { "com.apple.main-thread", false, false, ThreadRole::ui },
        { "com.apple.main-threadx", false, false, ThreadRole::other },
        { "abc", false, false, ThreadRole::other },
        { "", false, false, ThreadRole::other },
        { "jack-client", false, false, ThreadRole::other },
    };
    for (const auto& c : cases)
        EXPECT_EQ (engine::classifyThread (c.name, c.audio, c.ui), c.role) << c.name << " " << c.audio << c.ui;
}

TEST (Threads, NamingKeepsThePrefixOfLongNames)
{
    std::string shortName, longName;
    std::thread ([&] {
        char name[64] = {};
        engine::nameThisThread ("kavro stems");
        pthread_getname_np (pthread_self(), name, sizeof (name));
        shortName = name;
        engine::nameThisThread ("kavro spectral analysis");
        pthread_getname_np (pthread_self(), name, sizeof (name));
        longName = name;
        engine::nameThisThread (nullptr); // leaves the name alone
        pthread_getname_np (pthread_self(), name, sizeof (name));
        EXPECT_STREQ (name, "kavro spectral ");
    }).join();
    EXPECT_EQ (shortName, "kavro stems");
    EXPECT_EQ (longName, "kavro spectral ");
    EXPECT_EQ (engine::classifyThread (longName, false, false), ThreadRole::workers);
}

TEST (Threads, UnknownPriorityHintSelectsUtility)
{
    const auto niceAfter = [] (engine::ThreadPriorityHint hint) {
        int level = 0;
        std::thread ([&] {
            engine::setThisThreadPriorityHint (hint);
            level = getpriority (PRIO_PROCESS, static_cast<id_t> (gettid()));
        }).join();
        return level;
    };
    const int utility = niceAfter (engine::ThreadPriorityHint::utility);
    EXPECT_NE (utility, 0);
    EXPECT_EQ (niceAfter (static_cast<engine::ThreadPriorityHint> (7)), utility);
    EXPECT_EQ (niceAfter (static_cast<engine::ThreadPriorityHint> (-1)), utility);
    EXPECT_EQ (niceAfter (engine::ThreadPriorityHint::userInitiated), 0);
}

TEST (ThreadLoad, FirstSampleLearnsSecondMeasuresPerRole)
{
    engine::ThreadLoad load;
    EXPECT_TRUE (engine::ThreadLoad::supported());

    std::atomic<int> phase { 0 };
    void* busyHandle = nullptr;
    std::thread busy ([&] {
        engine::nameThisThread ("kavro test busy");
        busyHandle = engine::currentThreadHandle();
        phase = 1;
        while (phase.load() == 1)
            std::this_thread::yield();
        // 200 ms of the thread's own processor time, however busy the machine is.
        const auto cpu = [] {
            timespec t {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
            return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
        };
        const double start = cpu();
        volatile double x = 1.0;
        while (cpu() - start < 0.2)
            for (int i = 0; i < 1000; ++i)
                x = x * 1.0000001 + 1e-9;
        phase = 3;
        while (phase.load() == 3)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    while (phase.load() != 1)
        std::this_thread::yield();

    void* self = engine::currentThreadHandle();
    const auto first = load.sample (self, nullptr);
    EXPECT_FALSE (first.valid);
    EXPECT_EQ (first.threads[roleIndex (ThreadRole::audio)], 1u);
    EXPECT_GE (first.threads[roleIndex (ThreadRole::workers)], 1u);
    EXPECT_GE (first.cores, 1u);

    phase = 2;
    while (phase.load() != 3)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    const auto second = load.sample (self, nullptr);
    phase = 4;
    busy.join();

    ASSERT_TRUE (second.valid);
    EXPECT_GT (second.seconds, 0.17);
    double sum = 0.0;
    for (double l : second.load)
    {
        EXPECT_GE (l, 0.0);
        EXPECT_LE (l, static_cast<double> (second.cores));
        sum += l;
    }
    EXPECT_NEAR (second.total, std::min (sum, static_cast<double> (second.cores)), 1e-9);
    // The busy thread's 200 ms between the samples, in clock ticks of at most 10 ms.
    EXPECT_GT (second.load[roleIndex (ThreadRole::workers)] * second.seconds, 0.17);
    EXPECT_EQ (load.last().valid, true);
    EXPECT_NE (busyHandle, self);
}

TEST (ThreadLoad, AccountsBornEndedAndBackwardThreads)
{
    engine::ThreadLoad load;
    const std::uint64_t second = 1'000'000'000;
    std::vector<platform::ThreadRecord> list = { record (1, 1000), record (2, 5000, "kavro render 1") };
    EXPECT_FALSE (load.sampleFrom (&list, 10 * second, nullptr, nullptr).valid);

    // Thread 1 went backwards (adds nothing), thread 2 used 0.25 s, thread 3 was born with 0.5 s.
    list = { record (1, 500), record (2, 5000 + second / 4, "kavro render 1"), record (3, second / 2, "other") };
    auto s = load.sampleFrom (&list, 11 * second, nullptr, nullptr);
    ASSERT_TRUE (s.valid);
    EXPECT_DOUBLE_EQ (s.seconds, 1.0);
    EXPECT_DOUBLE_EQ (s.load[roleIndex (ThreadRole::workers)], 0.0);
    EXPECT_DOUBLE_EQ (s.load[roleIndex (ThreadRole::renderPool)], 0.25);
    EXPECT_DOUBLE_EQ (s.load[roleIndex (ThreadRole::other)], 0.5);
    EXPECT_DOUBLE_EQ (s.total, 0.75);

    // Thread 1 kept its lower value: 300 ns more now count. Thread 2 ended; thread 3
    // is the audio thread now (by handle).
    list = { record (1, 800), record (3, second, "other") };
    s = load.sampleFrom (&list, 12 * second, reinterpret_cast<void*> (std::uintptr_t { 3 }), nullptr);
    ASSERT_TRUE (s.valid);
    EXPECT_DOUBLE_EQ (s.load[roleIndex (ThreadRole::workers)], 300e-9);
    EXPECT_DOUBLE_EQ (s.load[roleIndex (ThreadRole::audio)], 0.5);
    EXPECT_EQ (s.threads[roleIndex (ThreadRole::renderPool)], 0u);

    // Thread 2 comes back under the same id: met anew, so all of its time counts.
    list = { record (2, second / 10, "kavro render 1") };
    s = load.sampleFrom (&list, 13 * second, nullptr, nullptr);
    EXPECT_NEAR (s.load[roleIndex (ThreadRole::renderPool)], 0.1, 1e-12);

    // A failed listing gives an invalid snapshot and keeps what was learned.
    s = load.sampleFrom (nullptr, 14 * second, nullptr, nullptr);
    EXPECT_FALSE (s.valid);
    list = { record (2, second / 10 + second / 2, "kavro render 1") };
    s = load.sampleFrom (&list, 15 * second, nullptr, nullptr);
    ASSERT_TRUE (s.valid);
    EXPECT_DOUBLE_EQ (s.seconds, 2.0);
    EXPECT_DOUBLE_EQ (s.load[roleIndex (ThreadRole::renderPool)], 0.25);
}

TEST (ThreadLoad, LoadsAreCappedAtTheCoreCount)
{
    engine::ThreadLoad load;
    const std::uint64_t second = 1'000'000'000;
    std::vector<platform::ThreadRecord> list = { record (1, 0) };
    load.sampleFrom (&list, second, nullptr, nullptr);
    list = { record (1, 1000 * second) };
    const auto s = load.sampleFrom (&list, 2 * second, nullptr, nullptr);
    ASSERT_TRUE (s.valid);
    EXPECT_DOUBLE_EQ (s.load[roleIndex (ThreadRole::workers)], static_cast<double> (s.cores));
    EXPECT_DOUBLE_EQ (s.total, static_cast<double> (s.cores));

    // No time passed: nothing to divide by.
    EXPECT_FALSE (load.sampleFrom (&list, 2 * second, nullptr, nullptr).valid);
}
