#include "engine/ParallelDecision.h"

#include "engine/RenderPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine
{
std::int32_t parallelPinFrom (const char* text) noexcept
{
    if (text == nullptr)
        return 0;
    if (std::strcmp (text, "always") == 0)
        return 1;
    if (std::strcmp (text, "never") == 0)
        return -1;
    return 0;
}

std::int32_t parallelPin() noexcept
{
    static const std::int32_t pinned = parallelPinFrom (std::getenv ("KAVRO_PARALLEL"));
    return pinned;
}

void ParallelDecision::decideParallel (RenderPool& pool, double load, double seconds) noexcept
{
    decideParallel (pool, load, seconds, parallelPin());
}

void ParallelDecision::decideParallel (RenderPool& pool, double load, double seconds, std::int32_t pinned) noexcept
{
    if (pinned != 0)
    {
        pool.setParallel (pinned > 0);
        return;
    }
    if (! (seconds > 0.0) || pool.threads.empty())
        return;

    if (pool.isParallel())
    {
        peakLoad = std::max (peakLoad * 0.999f, static_cast<float> (load) * 1.6f);
        if (holdBlocks > 0)
        {
            --holdBlocks;
            return;
        }
        if (peakLoad < 0.25f)
            pool.setParallel (false);
        return;
    }

    loadedStreak = load > 0.4 ? loadedStreak + 1 : 0;
    if (loadedStreak >= 2 || load > 0.6)
    {
        pool.setParallel (true);
        // Pieces in eight seconds; a piece so short that the count would not fit holds the most.
        const double pieces = 8.0 / seconds;
        holdBlocks = pieces < 2147483647.0 ? static_cast<std::int32_t> (pieces) : 2147483647;
        peakLoad = static_cast<float> (load);
        loadedStreak = 0;
    }
}
} // namespace engine
