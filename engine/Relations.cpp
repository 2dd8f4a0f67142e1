#include "engine/Relations.h"

#include <algorithm>

namespace engine
{
namespace relations
{
int Relations::follower (unsigned track) const noexcept
{
    const int n = next[track];
    return n >= 0 && n < (int) kTracks && n != (int) track ? n : -1;
}

bool Relations::linked (unsigned track) const noexcept
{
    if (track >= kTracks)
        return false;
    if (follower (track) >= 0)
        return true;
    for (unsigned k = 0; k < kTracks; ++k)
        if (follower (k) == (int) track)
            return true;
    return false;
}

bool Relations::anyLinked() const noexcept
{
    for (unsigned k = 0; k < kTracks; ++k)
        if (follower (k) >= 0)
            return true;
    return false;
}

unsigned Relations::barsOf (unsigned track) const noexcept
{
    return track < kTracks ? std::clamp<unsigned> (bars[track], 1, kMaxBars) : 1;
}

unsigned Relations::head (unsigned track) const noexcept
{
    if (track >= kTracks)
        return track;
    unsigned at = track;
    unsigned seen = 1u << track;
    unsigned lowest = track;
    for (unsigned hop = 0; hop < kTracks; ++hop)
    {
        int before = -1;
        for (unsigned k = 0; k < kTracks && before < 0; ++k)
            if (follower (k) == (int) at)
                before = (int) k;
        if (before < 0)
            return at;
        if ((seen & (1u << before)) != 0)
            return lowest; // links that close a ring: every track agrees the lowest starts it
        seen |= 1u << before;
        lowest = std::min (lowest, (unsigned) before);
        at = (unsigned) before;
    }
    return at;
}

Slot Relations::slot (unsigned track) const noexcept
{
    if (track >= kTracks || ! linked (track))
        return {};
    Slot s;
    bool found = false;
    unsigned seen = 0;
    int at = (int) head (track);
    for (unsigned k = 0; k < kTracks && at >= 0 && (seen & (1u << at)) == 0; ++k)
    {
        seen |= 1u << at;
        if (at == (int) track)
        {
            found = true;
            s.start = s.cycle;
            s.bars = barsOf (track);
        }
        s.cycle += barsOf ((unsigned) at);
        at = follower ((unsigned) at);
    }
    return found ? s : Slot {};
}

std::uint8_t Relations::muteGroup (unsigned track) const noexcept
{
    if (track >= kTracks)
        return 0;
    const auto alone = static_cast<std::uint8_t> (1u << track);
    if (! linked (track))
        return alone;
    const unsigned first = head (track);
    if (unlinked[first] != 0)
        return alone;
    std::uint8_t group = 0;
    int at = static_cast<int> (first);
    for (unsigned k = 0; k < kTracks && at >= 0 && (group & (1u << at)) == 0; ++k)
    {
        group = static_cast<std::uint8_t> (group | (1u << at));
        at = follower (static_cast<unsigned> (at));
    }
    return static_cast<std::uint8_t> (group | alone);
}

bool Relations::turn (unsigned track, std::uint64_t bar) const noexcept
{
    const Slot s = slot (track);
    if (s.cycle == 0)
        return true;
    const std::uint64_t b = bar % s.cycle;
    return b >= s.start && b < (std::uint64_t) s.start + s.bars;
}
} // namespace relations
} // namespace engine
