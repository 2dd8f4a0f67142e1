#include "engine/Sequencer.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
constexpr unsigned kLiveReserve = 256;
constexpr double kTicksPerStep = 6.0;
constexpr std::uint64_t kTicksPerBar = 96;

std::uint32_t offsetIn (double time, double now, std::uint32_t frames) noexcept
{
    if (frames == 0)
        return 0;
    const double d = std::max (0.0, time - now);
    return d >= (double) (frames - 1) ? frames - 1 : (std::uint32_t) d;
}
} // namespace

Sequencer::Sequencer()
{
    recomputeStep();
}

void Sequencer::recomputeStep() noexcept
{
    const double old = samplesPerStep;
    tempo = std::clamp (std::isfinite (tempo) ? tempo : 120.0f, 20.0f, 300.0f);
    samplesPerStep = (double) sampleRate * 60.0 / (double) tempo / 4.0;
    // Keep the next tick where it is, so a change never makes the clock jump.
    if (playing != 0 && samplesPerStep != old)
        origin = nextTickTime - (double) nextTick * samplesPerStep / kTicksPerStep;
}

void Sequencer::setSampleRate (float rate)
{
    if (pending.capacity() < kQueue)
        pending.reserve (kQueue);
    if (live.capacity() < kLiveReserve)
        live.reserve (kLiveReserve);
    sampleRate = std::isfinite (rate) && rate > 0.0f ? rate : 44100.0f;
    recomputeStep();
}

void Sequencer::setTempo (float bpm) noexcept
{
    tempo = bpm;
    recomputeStep();
}

void Sequencer::setCurrentNote (const Pending& p) noexcept
{
    current = Current {};
    current.articulation = p.articulation;
    current.hasArticulation = p.hasArticulation;
    current.timed = p.timed;
    current.length = p.length;
    current.keyUp = p.keyUp;
    current.tie = p.tie;
    current.secondary = p.secondary;
    current.pass = p.pass;
    current.seedSalt = p.seedSalt;
    current.aheadState = p.aheadState;
}

void Sequencer::process (std::uint32_t frames, const std::vector<Track*>&, NoteCallback onNote, ReleaseCallback onRelease) noexcept
{
    hitCount.fill (0);
    current = Current {};

    // Live entries, in the order they were played.
    for (const Pending& p : live)
    {
        if (p.track >= kTracks)
            continue;
        current = Current {};
        current.timed = p.timed;
        current.length = p.timed != 0 ? p.length : 1.0f;
        current.keyUp = p.keyUp;
        lastTrigTime[p.track] = p.time;
        onNote (p.track, p.velocity, offsetIn (p.time, now, frames), p.locks, kNoStep, p.note, 1.0f, 1.0f);
    }
    live.clear();
    current = Current {};

    // Early copies of the keyed events of tracks whose output must leave early.
    const std::size_t queued = pending.size();
    for (std::size_t i = 0; i < queued; ++i)
    {
        Pending& p = pending[i];
        if (p.track >= kTracks || p.key < 0 || p.hitOnly != 0 || p.aheadState != 0)
            continue;
        const double ahead = lookAhead[p.track] + sendAhead[p.track];
        if (! (ahead > 0.0))
            continue;
        p.aheadState = 2;
        Pending copy = p;
        copy.aheadState = 1;
        copy.dueTime = p.time;
        copy.time = p.time - ahead;
        pending.push_back (copy);
    }

    std::sort (pending.begin(), pending.end(), [] (const Pending& a, const Pending& b) { return a.time < b.time; });

    // While a launch waits, early copies whose own time lies past the next bar
    // line stay queued: they belong to the pattern that is about to leave.
    double limit = 1e300;
    if (launchWaiting != 0)
    {
        double toBar = 0.0;
        if (lastBarTime >= now)
            toBar = lastBarTime - now;
        else
        {
            const std::uint64_t barTick = (nextTick + kTicksPerBar - 1) / kTicksPerBar * kTicksPerBar;
            toBar = std::max (0.0, nextTickTime + (double) (barTick - nextTick) * samplesPerStep / kTicksPerStep - now);
        }
        limit = now + toBar - 0.5;
    }

    const double end = now + frames;
    std::size_t write = 0;
    std::size_t i = 0;
    for (; i < pending.size() && pending[i].time < end; ++i)
    {
        const Pending& p = pending[i];
        if (p.aheadState == 1 && p.dueTime >= limit)
        {
            if (write != i)
                pending[write] = p;
            ++write;
            continue;
        }
        if (p.track >= kTracks)
            continue;
        const std::uint32_t offset = offsetIn (p.time, now, frames);
        if (p.hitOnly != 0)
        {
            if (hitCount[p.track] < kHitsPerBlock)
                hitOffsets[p.track][hitCount[p.track]++] = offset;
        }
        else if (p.release != 0)
        {
            current = Current {};
            current.endTie = p.endTie;
            current.step = p.keepKey != 0 ? p.key : -1;
            current.aheadState = p.aheadState;
            onRelease (p.track, offset);
        }
        else
        {
            (p.key < 0 ? lastTrigTime : lastKeyedTrigTime)[p.track] = p.time;
            setCurrentNote (p);
            onNote (p.track, p.velocity, offset, p.locks, (std::uint32_t) p.key, p.note, p.lockDepth, p.gateScale);
        }
        current = Current {};
    }
    for (; i < pending.size(); ++i, ++write)
        if (write != i)
            pending[write] = pending[i];
    pending.erase (pending.begin() + (std::ptrdiff_t) write, pending.end());

    for (auto& n : nextPending)
        n = NextPending {};
    for (const Pending& p : pending)
    {
        if (p.track >= kTracks || p.release != 0 || p.hitOnly != 0 || nextPending[p.track].set != 0)
            continue;
        auto& n = nextPending[p.track];
        n.set = 1;
        n.after = std::max (0.0, p.time - end);
        n.secondary = p.secondary;
        n.key = p.key;
        n.pass = p.pass;
    }

    now = end;
}
} // namespace engine
