#include "engine/Shell.h"

#include "engine/core_tuning.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace engine
{
namespace
{
// Puts the value back on leaving a scope, also when unwinding.
template <typename T>
struct Restore
{
    T& slot;
    T saved;
    explicit Restore (T& s) noexcept : slot (s), saved (s) {}
    ~Restore() { slot = saved; }
};

// The track's position in beats at a sample offset of the block.
double positionAt (const Track& track, unsigned offset) noexcept
{
    if (track.playing == 0)
        return track.blockStart;
    return track.blockStart + offset * track.tempo / 60.0 / std::max ((double) track.sampleRate, 1.0);
}

void clearBuffers (float* const* left, float* const* right, unsigned n) noexcept
{
    if (n == 0)
        return;
    for (unsigned k = 0; k < Shell::kTracks; ++k)
    {
        std::fill_n (left[k], n, 0.0f);
        std::fill_n (right[k], n, 0.0f);
    }
}

// Appends a position to a history list of at most 16; a full list keeps the
// larger of its last entry and the new one.
void addTime (TrigBoard::History& h, unsigned track, double at) noexcept
{
    auto& count = h.count[track];
    if (count < TrigBoard::kHistory)
        h.times[track][count++] = at;
    else
        h.times[track][TrigBoard::kHistory - 1] = std::max (h.times[track][TrigBoard::kHistory - 1], at);
}
} // namespace

// --- TrackEvent

Shell::TrackEvent::TrackEvent() noexcept
{
    std::memset (static_cast<void*> (this), 0, sizeof (TrackEvent));
    locks.fill (-1);
    step = kNoStep;
    lockDepth = 1.0f;
    gateScale = 1.0f;
    setArticulation (Machine::Articulation {});
    length = 1.0f;
    for (auto& v : voiceLocks)
    {
        v.parameter = -1;
        v.value = 0;
    }
}

void Shell::TrackEvent::setArticulation (const Machine::Articulation& a) noexcept
{
    articulation.accent = a.accent;
    articulation.slide = a.slide;
    articulation.amount = a.amount;
    articulation.stepSeconds = a.stepSeconds;
    articulation.scale = a.scale;
    articulation.held = a.held;
    articulation.lengthSteps = a.lengthSteps;
    articulation.tie = a.tie;
}

// --- construction

Shell::Shell()
{
    for (auto& e : events)
        e.reserve (kEventsReserved);
    trackList.reserve (kTracks);
    for (unsigned k = 0; k < kTracks; ++k)
    {
        Track& t = tracks[k];
        t.index = k;
        t.preparedStore = &prepared;
        t.movements = &movements;
        t.trigBoard = &trigBoard;
        trackList.push_back (&t);
    }
    setSampleRate (44100.0f);
}

Shell::~Shell() = default;

void Shell::setSampleRate (float rate)
{
    smoothing = (float) (1.0 - std::exp (-1.0 / (std::max ((double) rate, 8000.0) * 0.005)));
    for (unsigned k = 0; k < kTracks; ++k)
    {
        crossHistL[k].assign (kCrossHistory, 0.0f);
        crossHistR[k].assign (kCrossHistory, 0.0f);
    }
    crossWrite = 0;
    sampleRate = rate;
    for (auto& t : tracks)
        t.setSampleRate (rate);
    sequencer.setSampleRate (rate);
}

void Shell::setRenderThreads (unsigned n)
{
    pool.start (n);
}

// --- transport

void Shell::setTransport (double position, double tempo, double barLength, bool playing) noexcept
{
    std::uint64_t bar = 0;
    if (barLength > 0.0)
    {
        const double q = std::floor (position / barLength);
        if (q > 0.0 && std::isfinite (q))
            bar = (std::uint64_t) q;
    }
    updateEvolution (bar, (float) tempo, playing && barLength > 0.0);
    for (auto& t : tracks)
        t.setTransport (position, tempo, barLength, playing);
    if (mirror != nullptr)
        mirror->mirrorTransport (position, tempo, barLength, playing);
}

// --- blocks

void Shell::process (float* left, float* right, unsigned n)
{
    if (mixBuffer.size() < 16u * n)
        mixBuffer.resize (16u * n);
    float* l[kTracks];
    float* r[kTracks];
    for (unsigned k = 0; k < kTracks; ++k)
    {
        l[k] = mixBuffer.data() + 2u * k * n;
        r[k] = l[k] + n;
    }
    processTracks (l, r, n);
    if (n == 0)
        return;
    std::fill_n (left, n, 0.0f);
    std::fill_n (right, n, 0.0f);
    for (unsigned k = 0; k < kTracks; ++k)
        for (unsigned i = 0; i < n; ++i)
        {
            left[i] += l[k][i];
            right[i] += r[k][i];
        }
}

void Shell::appendTrig (std::uint32_t track, float velocity, std::uint32_t offset, const Locks& locks, std::uint32_t step,
                        std::int8_t noteOffset, float lockDepth, float gateScale) noexcept
{
    if (track >= kTracks)
        return;
    const Sequencer::Current& c = sequencer.current;
    TrackEvent e;
    e.offset = offset;
    e.velocity = velocity;
    e.locks = locks;
    e.kind = 0;
    e.step = step;
    e.noteOffset = noteOffset;
    e.lockDepth = lockDepth;
    e.gateScale = gateScale;
    if (c.hasArticulation != 0)
    {
        e.hasArticulation = 1;
        e.setArticulation (c.articulation);
    }
    e.timed = c.timed;
    e.length = c.length;
    e.keyUp = c.keyUp;
    e.tie = c.tie;
    e.secondary = c.secondary;
    e.mode = c.aheadState;
    e.cyclePass = c.pass;
    if (c.seedSalt != 0)
        e.seed = trigSeed (track, c.seedSalt);
    events[track].push_back (e);
}

void Shell::appendRelease (std::uint32_t track, std::uint32_t offset) noexcept
{
    if (track >= kTracks)
        return;
    const Sequencer::Current& c = sequencer.current;
    TrackEvent e;
    e.offset = offset;
    e.kind = 1;
    e.step = c.step >= 0 ? (std::uint32_t) c.step : kNoStep;
    e.endTie = c.endTie;
    e.mode = c.aheadState;
    events[track].push_back (e);
}

void Shell::processTracks (float* const* left, float* const* right, unsigned n) noexcept
{
    clearBuffers (left, right, n);
    for (auto& e : events)
        e.clear();
    pitchPointCount.fill (0);

    planPitch (n);

    for (unsigned k = 0; k < kTracks; ++k)
        sequencer.sendAhead[k] = std::max (0.0, (double) tracks[k].machineSendAhead())
                                 + (midiLatency[k] > 0.0 ? midiLatency[k] : 0.0);

    auto onNote = [this] (std::uint32_t track, float velocity, std::uint32_t offset, const Locks& locks, std::uint32_t step,
                          std::int8_t noteOffset, float lockDepth, float gateScale) {
        appendTrig (track, velocity, offset, locks, step, noteOffset, lockDepth, gateScale);
    };
    auto onRel = [this] (std::uint32_t track, std::uint32_t offset) { appendRelease (track, offset); };
    sequencer.process (n, trackList, onNote, onRel);

    renderCollected (left, right, n);
}

void Shell::renderCollected (float* const* left, float* const* right, unsigned n) noexcept
{
    struct BlockEnd
    {
        Shell& shell;
        ~BlockEnd()
        {
            shell.trigBoard.historyOn = 0;
            shell.pitchPointCount.fill (0);
        }
    } blockEnd { *this };

    collectTrigs (n);
    collectChokes (n);
    collectLayerHits (n);

    bool continuous[kTracks] {};
    bool anyContinuous = false;
    for (unsigned k = 0; k < kTracks; ++k)
    {
        continuous[k] = tracks[k].continuous();
        anyContinuous = anyContinuous || continuous[k];
    }

    // The mirror's shell-wide state is taken here, before the jobs run.
    if (mirror != nullptr)
        mirror->sequencer.patternId = sequencer.patternId;

    RenderJob job { this, left, right, n, nullptr };
    if (anyContinuous)
    {
        // The takers render after everything they may take from.
        job.skip = continuous;
        renderPool().run (kTracks, &Shell::renderTrackTask, &job);
        feedTakers (left, right, n);
        bool others[kTracks];
        for (unsigned k = 0; k < kTracks; ++k)
            others[k] = ! continuous[k];
        job.skip = others;
        renderPool().run (kTracks, &Shell::renderTrackTask, &job);
        keepForCross (left, right, n);
    }
    else
    {
        renderPool().run (kTracks, &Shell::renderTrackTask, &job);
    }

    if (onPlayed != nullptr)
        onPlayed (playedUser, *this, n);
}

void Shell::collectTrigs (unsigned n) noexcept
{
    auto& all = trigBoard.history[0];
    auto& notes = trigBoard.history[1];
    all.beforeAt = trigBoard.trigAt;
    all.beforeMarked = trigBoard.trigMarked;
    notes.beforeAt = trigBoard.noteTrigAt;
    notes.beforeMarked = trigBoard.noteTrigMarked;
    all.count.fill (0);
    notes.count.fill (0);

    for (unsigned k = 0; k < kTracks; ++k)
    {
        const Track& t = tracks[k];
        for (const TrackEvent& e : events[k])
        {
            if (e.kind != 0)
                continue;
            const double at = positionAt (t, std::min (n, e.offset));
            addTime (all, k, at);
            if (e.secondary == 0)
                addTime (notes, k, at);
        }
        const std::uint32_t hits = std::min<std::uint32_t> (sequencer.hitCount[k], Sequencer::kHitsPerBlock);
        for (std::uint32_t h = 0; h < hits; ++h)
            addTime (all, k, positionAt (t, std::min (n, sequencer.hitOffsets[k][h])));
        std::sort (all.times[k].begin(), all.times[k].begin() + all.count[k]);
        std::sort (notes.times[k].begin(), notes.times[k].begin() + notes.count[k]);
    }
    trigBoard.historyOn = 1;
}

void Shell::collectChokes (unsigned n) noexcept
{
    chokeCount.fill (0);
    if (std::none_of (sequencer.chokeMask.begin(), sequencer.chokeMask.end(), [] (std::uint8_t m) { return m != 0; }))
        return;
    for (unsigned j = 0; j < kTracks; ++j)
    {
        const std::uint8_t mask = sequencer.chokeMask[j];
        if (mask == 0)
            continue;
        for (const TrackEvent& e : events[j])
        {
            if (e.kind != 0 || e.secondary != 0)
                continue;
            const std::uint32_t at = std::min (n, e.offset);
            for (unsigned k = 0; k < kTracks; ++k)
            {
                if (k == j || (mask & (1u << k)) == 0 || chokeCount[k] >= kChokes)
                    continue;
                std::uint32_t* list = chokeAt[k];
                std::uint32_t& count = chokeCount[k];
                std::uint32_t pos = count;
                while (pos > 0 && list[pos - 1] > at)
                {
                    list[pos] = list[pos - 1];
                    --pos;
                }
                list[pos] = at;
                ++count;
            }
        }
    }
}

void Shell::collectLayerHits (unsigned n) noexcept
{
    for (auto& list : events)
        for (TrackEvent& e : list)
            if (e.kind == 0 && e.resolved == 0)
                e.layerLean = 0.0f;

    const LayerHits& h = layerHits;
    if (h.on == 0)
        return;
    for (unsigned j = 1; j < kTracks; ++j)
    {
        if (h.from[j] == 0 || h.amount[j] == 0.0f)
            continue;
        for (TrackEvent& e : events[j])
        {
            if (e.kind != 0 || e.resolved != 0)
                continue;
            const std::uint32_t t = std::min (n, e.offset);
            const std::uint64_t u = (h.clockBase + t) / std::max<std::uint32_t> (1, h.unit);
            const unsigned set = u - 1 == h.startUnit ? 1 : 0;
            float sum = 0.0f;
            for (int k = (int) j - 1; k >= 0; --k)
            {
                if (h.from[k] == 0)
                    continue;
                if (h.to[k] != 0)
                {
                    for (const TrackEvent& other : events[k])
                    {
                        if (other.kind != 0)
                            continue;
                        const std::uint32_t o = std::min (n, other.offset);
                        if ((o > t ? o - t : t - o) <= 48)
                        {
                            sum += other.velocity * h.weights[set][k][j];
                            break;
                        }
                    }
                }
                if (h.chain == 0)
                    break;
            }
            e.layerLean = h.amount[j] * std::min (1.0f, sum);
        }
    }
}

// --- rendering

void Shell::renderTrackTask (void* job, std::uint32_t track) noexcept
{
    const auto& j = *static_cast<const RenderJob*> (job);
    if (track >= kTracks || (j.skip != nullptr && j.skip[track]))
        return;
    const auto start = std::chrono::steady_clock::now();
    j.shell->renderTrack (track, j.left[track], j.right[track], j.n);
    const auto took = std::chrono::steady_clock::now() - start;
    j.shell->renderNanos[track] += std::chrono::duration_cast<std::chrono::nanoseconds> (took).count();
}

void Shell::renderTrack (unsigned track, float* left, float* right, unsigned n) noexcept
{
    if (track >= kTracks)
        return;
    if (mirror != nullptr)
        mirror->beginMirrorTrack (*this, track, n);
    renderTrackOwn (track, left, right, n);
    if (mirror != nullptr)
        mirror->mirrorPlay (*this, track, n);
}

double Shell::trackStepSamples (const Track& track) const noexcept
{
    return sequencer.samplesPerStep * pattern::ticksPerStep (track.speed) / 6.0;
}

void Shell::renderTrackOwn (unsigned i, float* left, float* right, unsigned n) noexcept
{
    if (i >= kTracks)
        return;
    Track& track = tracks[i];
    float& cents = tuning::t_trackCents;
    Restore<float> restoreCents (cents);

    const auto centsValue = [&track]() noexcept {
        const Machine* m = track.currentMachine();
        return m != nullptr && (m->tunesItself() || m->oneInstance()) ? track.pitchNow * 100.0f + track.centsNow : 0.0f;
    };
    cents = centsValue();

    const Machine* machine = track.currentMachine();
    const bool feeds = machine != nullptr && machine->continuous() && takerInL[i].size() >= n;

    const auto hand = [&] (unsigned from, unsigned count) noexcept {
        if (! feeds)
            return;
        track.setExternalInput (takerInL[i].data() + from, takerInR[i].data() + from, count);
        track.setCrossInput (crossInL[i].data() + from, crossInR[i].data() + from, count);
    };

    const auto renderSpan = [&] (unsigned from, unsigned count) noexcept {
        hand (from, count);
        const Machine* m = track.currentMachine();
        if (! track.audible() && ! (m != nullptr && m->continuous()))
            return;
        if (track.pitchRate == 0.0f && track.centsRate == 0.0f)
        {
            cents = centsValue();
            track.render (left + from, right + from, count);
            return;
        }
        for (unsigned done = 0; done < count;)
        {
            const unsigned chunk = std::min (32u, count - done);
            cents = centsValue();
            hand (from + done, chunk);
            track.render (left + from + done, right + from + done, chunk);
            track.advancePitch (chunk);
            done += chunk;
        }
        cents = centsValue();
    };

    unsigned cursor = 0;
    const auto renderTo = [&] (unsigned t) noexcept {
        if (t > cursor)
        {
            renderSpan (cursor, t - cursor);
            cursor = t;
        }
    };

    const std::uint32_t hits = std::min<std::uint32_t> (sequencer.hitCount[i], Sequencer::kHitsPerBlock);
    const auto& hitOffsets = sequencer.hitOffsets[i];
    std::uint32_t hitNext = 0, pointNext = 0, chokeNext = 0;
    const std::uint32_t points = std::min<std::uint32_t> (pitchPointCount[i], kPitchPoints);
    const std::uint32_t chokes = std::min<std::uint32_t> (chokeCount[i], kChokes);

    // Hits, pitch points and chokes up to t, each at its own offset.
    const auto handleUpTo = [&] (unsigned t) noexcept {
        while (hitNext < hits && hitOffsets[hitNext] <= t)
            track.markTrigBoard (hitOffsets[hitNext++]);
        while (pointNext < points && pitchPoints[i][pointNext].offset <= t)
        {
            const PitchPoint& p = pitchPoints[i][pointNext++];
            renderTo (std::min (n, p.offset));
            track.pitchPoint (p.semitones, p.glide);
            cents = centsValue();
        }
        while (chokeNext < chokes && chokeAt[i][chokeNext] <= t)
        {
            renderTo (std::min (n, chokeAt[i][chokeNext++]));
            track.choke (0.005f);
        }
    };

    for (TrackEvent& e : events[i])
    {
        const unsigned t = std::min (n, e.offset);
        handleUpTo (t);
        renderTo (t);
        if (e.kind == 0)
            applyTrig (i, e, n);
        else
            applyRelease (i, e);
    }
    handleUpTo (n);
    renderTo (n);
}

bool Shell::anyAudible() const noexcept
{
    return std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return t.audible(); });
}
} // namespace engine
