#include "processor/BlockWatches.h"
#include "engine/ClickJudge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <sys/resource.h>

namespace
{
// The calling thread's user and system CPU time in nanoseconds; both 0 when unknown.
void threadCpu (std::int64_t& user, std::int64_t& system) noexcept
{
    rusage usage {};
    if (getrusage (RUSAGE_THREAD, &usage) != 0)
    {
        user = system = 0;
        return;
    }
    user = static_cast<std::int64_t> (usage.ru_utime.tv_sec) * 1000000000 + usage.ru_utime.tv_usec * 1000;
    system = static_cast<std::int64_t> (usage.ru_stime.tv_sec) * 1000000000 + usage.ru_stime.tv_usec * 1000;
}

std::int64_t nanosBetween (SpikeWatch::Clock::time_point a, SpikeWatch::Clock::time_point b) noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (b - a).count();
}

std::uint32_t saturate (std::int64_t micros) noexcept
{
    if (micros <= 0)
        return 0;
    return static_cast<std::uint32_t> (std::min<std::int64_t> (micros, std::numeric_limits<std::uint32_t>::max()));
}
} // namespace

const char* SpikeWatch::name (std::uint8_t section) noexcept
{
    static constexpr const char* names[] = { "lock",   "transport",   "image",   "params",  "midi",   "midiplugins",
                                             "setup",  "graph",       "tracks",  "chains",  "clicks", "masterfx",
                                             "record", "compose",     "masterchain", "output", "publish", "outside" };
    return section < sectionCount ? names[section] : "";
}

std::uint32_t SpikeWatch::addMicros (std::uint32_t field, std::int64_t micros) noexcept
{
    return saturate (static_cast<std::int64_t> (field) + std::max<std::int64_t> (micros, 0));
}

void SpikeWatch::beginBlock (std::uint32_t frames, double sampleRate) noexcept
{
    const auto now = Clock::now();
    const auto number = ++blocksStarted;
    current = Block {};
    current.number = number;
    current.frames = frames;
    current.budget = sampleRate > 0.0 ? saturate (static_cast<std::int64_t> (frames * 1.0e6 / sampleRate)) : 0;
    current.gap = hasPrevious ? saturate (nanosBetween (previousStart, now) / 1000) : 0;
    previousStart = lastMark = blockStart = now;
    hasPrevious = true;
    threadCpu (userCpuStart, systemCpuStart);
}

void SpikeWatch::mark (std::uint8_t stage) noexcept
{
    const auto now = Clock::now();
    if (stage < sectionCount)
        stageTime[stage] += static_cast<std::uint64_t> (std::max<std::int64_t> (nanosBetween (lastMark, now), 0));
    lastMark = now;
}

void SpikeWatch::endBlock() noexcept
{
    mark (outside);
    current.wall = saturate (nanosBetween (blockStart, lastMark) / 1000);
    for (std::size_t s = 0; s < sectionCount; ++s)
    {
        current.stages[s] = saturate (static_cast<std::int64_t> (stageTime[s] / 1000));
        stageTime[s] = 0;
    }
    std::int64_t user = 0, system = 0;
    threadCpu (user, system);
    current.userCpu = (user == 0 && system == 0) ? 0 : saturate ((user - userCpuStart) / 1000);
    current.systemCpu = (user == 0 && system == 0) ? 0 : saturate ((system - systemCpuStart) / 1000);

    recent[recentNext] = current;
    recentNext = (recentNext + 1) % recent.size();
    blocksSeen.fetch_add (1);

    if (! isSpike (current.budget, current.wall))
        return;
    spikesSeen.fetch_add (1);
    if (fifo.getFreeSpace() < 1)
    {
        spikesDropped.fetch_add (1);
        return;
    }
    const auto write = fifo.write (1);
    auto& spike = spikes[static_cast<std::size_t> (write.blockSize1 > 0 ? write.startIndex1 : write.startIndex2)];
    spike.count = static_cast<std::uint32_t> (std::min<std::uint64_t> (blocksStarted, spike.blocks.size()));
    for (std::uint32_t i = 0; i < spike.count; ++i)
    {
        // The newest record sits just before recentNext.
        const auto back = spike.count - i;
        spike.blocks[i] = recent[(recentNext + recent.size() - back) % recent.size()];
    }
}

bool SpikeWatch::takeSpike (Spike& into) noexcept
{
    if (fifo.getNumReady() < 1)
        return false;
    const auto read = fifo.read (1);
    into = spikes[static_cast<std::size_t> (read.blockSize1 > 0 ? read.startIndex1 : read.startIndex2)];
    return true;
}

juce::String SpikeWatch::describe (const Spike& spike)
{
    juce::String text;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t> (spike.count, 6); ++i)
    {
        const auto& b = spike.blocks[i];
        text << "block " << juce::String (static_cast<juce::int64> (b.number)) << ": " << juce::String (b.frames)
             << " frames, wall " << juce::String (b.wall) << " of " << juce::String (b.budget) << " us, gap "
             << juce::String (b.gap) << ", cpu " << juce::String (b.userCpu) << "+" << juce::String (b.systemCpu);
        for (std::uint8_t s = 0; s < sectionCount; ++s)
            if (b.stages[s] > 0)
                text << ", " << name (s) << " " << juce::String (b.stages[s]);
        text << ", pool " << juce::String (b.poolRuns) << " runs " << juce::String (b.poolTasks) << " tasks "
             << juce::String (b.callerTasks) << " here, wait " << juce::String (b.poolWait) << "\n";
    }
    return text;
}

void ClickWatch::listen (std::uint32_t channel, const float* leftIn, const float* rightIn, std::uint32_t frames) noexcept
{
    if (channel >= channelCount || leftIn == nullptr)
        return;
    auto& s = channels[channel];
    const float* r = rightIn != nullptr ? rightIn : leftIn;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float l = leftIn[i], rr = r[i];
        s.left[s.write] = l;
        s.right[s.write] = rr;
        s.write = (s.write + 1) % ringSize;

        const float d = std::max (std::abs (l - 2.0f * s.left1 + s.left2), std::abs (rr - 2.0f * s.right1 + s.right2));
        s.left2 = s.left1;
        s.left1 = l;
        s.right2 = s.right1;
        s.right1 = rr;
        s.level += (std::max (std::abs (l), std::abs (rr)) - s.level) * 0.0005f;

        if (s.hold > 0)
            --s.hold;
        else if (d > 0.02f && d > 12.0f * s.curvature)
        {
            if (s.countdown == 0)
            {
                s.countdown = shotSize / 2;
                s.clickCurvature = d;
                s.clickFollower = s.curvature;
                s.clickLevel = s.level;
                s.clickTime = clock + i;
            }
            s.hold = shotSize / 2;
        }
        s.curvature += (d - s.curvature) * 0.002f;

        if (s.countdown > 0 && --s.countdown == 0)
            keep (channel, s);
    }
    if (channel == 8)
        clock += frames;
}

void ClickWatch::keep (std::uint32_t channel, State& state) noexcept
{
    // The ring's last 4800 samples, the click at 2400.
    for (std::uint32_t i = 0; i < shotSize; ++i)
    {
        const auto at = (state.write + ringSize - shotSize + i) % ringSize;
        left[i] = state.left[at];
        right[i] = state.right[at];
    }
    const auto verdict = engine::clickjudge::judge (left, right, shotSize, shotSize / 2, state.clickCurvature);
    if (verdict >= 2)
    {
        rejected.fetch_add (1);
        return;
    }
    if (fifo.getFreeSpace() < 1)
        return;
    const auto write = fifo.write (1);
    auto& shot = shots[static_cast<std::size_t> (write.blockSize1 > 0 ? write.startIndex1 : write.startIndex2)];
    shot.time = state.clickTime;
    shot.channel = channel;
    shot.verdict = verdict;
    shot.curvature = state.clickCurvature;
    shot.follower = state.clickFollower;
    shot.level = state.clickLevel;
    shot.pieceSamples = pieceSamples;
    shot.sincePress = pressCount.load() > 0 ? state.clickTime - pressTime.load() : -1;
    shot.sinceRelease = releaseCount.load() > 0 ? state.clickTime - releaseTime.load() : -1;
    std::copy (std::begin (left), std::end (left), shot.left);
    std::copy (std::begin (right), std::end (right), shot.right);
}

bool ClickWatch::takeShot (Shot& into) noexcept
{
    if (fifo.getNumReady() < 1)
        return false;
    const auto read = fifo.read (1);
    into = shots[static_cast<std::size_t> (read.blockSize1 > 0 ? read.startIndex1 : read.startIndex2)];
    return true;
}
