// Notes that players and editors cause besides the pattern: live trigs, the
// remaining hits of a ratchet played live, auditions of one step, and the upkeep
// of the queue when notes must end, tracks are cleared or a preview ends.

#include "engine/Sequencer.h"

#include "engine/Track.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
// Removes the queued events that match, keeping the order of the rest.
template <typename Match>
void removeIf (std::vector<Sequencer::Pending>& queue, Match match) noexcept
{
    queue.erase (std::remove_if (queue.begin(), queue.end(), match), queue.end());
}
} // namespace

void Sequencer::liveTrig (std::uint32_t track, float velocity, std::uint32_t offset, std::int8_t note, bool record) noexcept
{
    if (track >= kTracks)
        return;
    Pending p;
    p.time = now + offset;
    p.track = track;
    p.velocity = velocity;
    p.note = note;
    p.record = record ? 1 : 0;
    live.push_back (p);
}

void Sequencer::liveTimed (std::uint32_t track, float velocity, std::uint32_t offset, std::int8_t note, float length) noexcept
{
    if (track >= kTracks)
        return;
    Pending p;
    p.time = now + offset;
    p.track = track;
    p.velocity = velocity;
    p.note = note;
    p.timed = 1;
    p.length = length;
    live.push_back (p);
}

void Sequencer::liveRatchet (std::uint32_t track, float velocity, std::uint32_t offset, std::int8_t note, std::uint8_t count,
                             std::int8_t space, std::uint8_t fall, std::uint8_t curve, float length) noexcept
{
    if (track >= kTracks)
        return;
    const unsigned hits = std::min<unsigned> (count, 8);
    if (hits < 2)
        return;
    // The hits spread over one sixteenth, whatever the track's speed.
    const double span = samplesPerStep > 0.0 ? samplesPerStep : 6000.0;
    const double k = space / 64.0;
    const double F = fall / 127.0;
    const unsigned shape = std::min<unsigned> (curve, 2);
    for (unsigned j = 1; j < hits; ++j)
    {
        double f = (double) j / (double) hits;
        if (k > 0.0)
            f = 1.0 - std::pow (1.0 - f, 1.0 + 2.5 * k);
        else if (k < 0.0)
            f = std::pow (f, 1.0 - 2.5 * k);
        double factor = 1.0;
        if (fall > 0)
        {
            const double q = (double) j / (double) (hits - 1);
            factor = shape == 0 ? 1.0 - q * F
                                : (shape == 1 ? std::exp (q * std::log (std::max (0.03, 1.0 - 0.97 * F))) : 1.0 - (1.0 - q) * F);
        }
        Pending p;
        p.time = now + offset + f * span;
        p.track = track;
        p.velocity = (float) (factor * velocity);
        p.note = note;
        if (length > 0.0f)
        {
            p.timed = 1;
            p.length = length;
        }
        push (p);
    }
}

bool Sequencer::tapQueued (std::uint32_t track, std::int8_t note) noexcept
{
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (it->track == track && it->note == note && it->timed == 0 && it->keyUp == 0)
        {
            it->keyUp = 1;
            return true;
        }
    return false;
}

Sequencer::AuditionResult Sequencer::auditionStep (const std::vector<Track*>& tracks, std::uint32_t t, std::uint32_t s,
                                                   std::uint32_t pass, std::uint64_t tick) noexcept
{
    AuditionResult result;
    if (t >= kTracks || s >= kPatternSteps || t >= tracks.size() || tracks[t] == nullptr)
        return result;
    Track& track = *tracks[t];
    if (track.playedStep (s).trig == 0)
        return result;

    // The first loop position that plays the step.
    const unsigned lc = pattern::loopLength (track.loop());
    unsigned j = lc;
    for (unsigned k = 0; k < lc && j == lc; ++k)
        if (track.stepAt (k) == s)
            j = k;
    if (j == lc)
        return result;

    const unsigned T = pattern::ticksPerStep (track.speed);
    const double tickLength = samplesPerStep / kTicksPerStep;
    double H = now;
    if (playing != 0 && tickLength > 0.0)
    {
        // Wait for the track's next step after the block start.
        result.aligned = 1;
        if (tick == 0)
        {
            const double ticksNow = std::max (0.0, (double) nextTick - (nextTickTime - now) / tickLength);
            tick = (std::uint64_t) T * ((std::uint64_t) std::floor (ticksNow) / T + 1);
        }
        H = ((double) tick - (double) nextTick) * tickLength + nextTickTime;
        const double trackStep = T * tickLength;
        if (H < now)
            H += std::ceil ((now - H) / trackStep) * trackStep;
        result.tick = tick;
        result.seconds = std::max (0.0, (H - now) / std::max (sampleRate, 1.0f));
    }

    const std::size_t before = pending.size();
    auditionPass = (std::int32_t) std::min<std::uint32_t> (pass, 0x7FFFFFFF);
    scheduleStep ((std::uint64_t) T * (j + (std::uint64_t) pass * lc), std::max (H, now), tracks, (int) t);
    auditionPass = -1;
    result.scheduled = pending.size() > before ? 1 : 0;
    return result;
}

void Sequencer::cancelAudition (std::uint32_t track) noexcept
{
    removeIf (pending, [track] (const Pending& p) { return p.track == track && p.audition != 0 && p.release == 0; });
}

void Sequencer::forgetQueued() noexcept
{
    pending.clear();
    for (auto& n : nextPending)
        n = NextPending {};
    closeAllOpen (now - 1.0);
}

void Sequencer::forgetQueued (std::uint32_t track) noexcept
{
    removeIf (pending, [track] (const Pending& p) { return p.track == track && p.release == 0; });
}

void Sequencer::dropQueuedHits (int track) noexcept
{
    const auto mine = [track] (std::uint32_t t) { return track < 0 || t == (std::uint32_t) track; };
    removeIf (pending, [&] (const Pending& p) { return mine (p.track) && p.release == 0 && p.key >= 0 && p.audition == 0; });
    for (std::uint32_t t = 0; t < kTracks; ++t)
    {
        if (! mine (t))
            continue;
        nextPending[t] = NextPending {};
        if (! open[t].empty())
            closeOpen (t, now - 1.0, true, kNoKey);
    }
}

void Sequencer::forgetRuntimeState (std::uint32_t track, std::uint32_t step) noexcept
{
    if (track >= kTracks || step >= kPatternSteps)
        return;
    once[track][step] = 0;
    stepHits[track][step] = 0;
}

void Sequencer::closeOpen (std::uint32_t t, double T, bool release, std::uint32_t keepKey) noexcept
{
    if (t >= kTracks)
        return;

    // 1. The rest of an arpeggio does not play.
    removeIf (pending, [t, T] (const Pending& p) {
        return p.track == t && p.release == 0 && p.timed != 0 && p.key >= 0 && p.time >= T;
    });

    // 2. Later lock releases of the track come forward to just before the new
    // note, though never before their own note.
    for (Pending& r : pending)
    {
        if (r.track != t || r.release == 0 || r.endTie != 0 || ! (r.time > T - 1.0))
            continue;
        double latestNote = -1e300;
        for (const Pending& p : pending)
            if (p.track == t && p.release == 0 && p.key == r.key && p.time <= r.time)
                latestNote = std::max (latestNote, p.time);
        r.time = std::min (r.time, std::max (T - 1.0, latestNote + 1.0));
        r.keepKey = keepKey != kNoKey && (std::int64_t) keepKey == r.key ? 1 : 0;
    }

    // 3.
    OpenNote& o = open[t];
    if (o.empty())
        return;
    const double at = std::max (o.time + 1.0, T - 1.0);

    // 4. The open note's locks end.
    if (o.locksOpen != 0)
    {
        Pending p;
        p.time = at;
        p.track = t;
        p.release = 1;
        p.key = o.step;
        p.keepKey = keepKey != kNoKey && (std::int64_t) keepKey == o.step ? 1 : 0;
        push (p);
    }
    // 5. So does a tie that no new note continues.
    if (release && o.tie != 0)
    {
        Pending p;
        p.time = at;
        p.track = t;
        p.release = 1;
        p.key = o.step;
        p.endTie = 1;
        push (p);
    }
    // 6. How long the note was really held, for the step pages.
    if (! release && o.step >= 0 && o.step < (std::int32_t) kPatternSteps)
        heldSteps[t][(unsigned) o.step] = (float) (std::max (T - o.time, 0.0) / std::max (o.samplesPerTrackStep, 1.0));
    // 7.
    o = OpenNote {};
}

void Sequencer::closeAllOpen (double time) noexcept
{
    for (std::uint32_t t = 0; t < kTracks; ++t)
        if (! open[t].empty())
            closeOpen (t, time, true, kNoKey);
}
} // namespace engine
