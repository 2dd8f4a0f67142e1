// The chain jobs: each track's sound through the front and back halves of its
// effect chain, one pool task per track, with trigs, locks and chokes placed
// on their frame, the per-track gate, and the bleed phases in which each
// track's delay and reverb hear the other tracks' sends.

#include "processor/ProcessorEffects.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace fxvalues;
using Graph = Processor::Graph;

// ---- gate envelope -----------------------------------------------------------------

namespace fxvalues
{
void GateEnvelope::start (float startLevel) noexcept
{
    time[0] = 0.0f;
    level[0] = startLevel;
    count = 1;
    current = startLevel;
    lastTime = 0.0f;
}

void GateEnvelope::add (float t, float v) noexcept
{
    if (count < kPoints)
    {
        time[count] = t;
        level[count] = v;
        ++count;
    }
    current = v;
    lastTime = t;
}

void GateEnvelope::step (float t, float v, float r) noexcept
{
    if (v == current)
    {
        lastTime = std::max (lastTime, t);
        return;
    }
    const float s = std::max (t - r, lastTime);
    if (s > time[count - 1] && count < kPoints)
    {
        time[count] = s;
        level[count] = current;
        ++count;
    }
    add (std::max (t, s), v);
    lastTime = t;
}

float GateEnvelope::at (float x) const noexcept
{
    if (count == 0)
        return 0.0f;
    if (x <= time[0])
        return level[0];
    for (unsigned i = 1; i < count; ++i)
        if (x <= time[i])
        {
            const float span = time[i] - time[i - 1];
            if (span <= 0.0f)
                return level[i];
            return level[i - 1] + (level[i] - level[i - 1]) * (x - time[i - 1]) / span;
        }
    return level[count - 1];
}
} // namespace fxvalues

// ---- lanes -------------------------------------------------------------------------

void Processor::BleedLaneDeleter::operator() (BleedLane* lanes) const noexcept
{
    delete[] lanes;
}

Processor::BleedLane* Processor::makeBleedLanes()
{
    return new BleedLane[8];
}

namespace
{
bool anyNonZero (const float* left, const float* right, std::uint32_t frames) noexcept
{
    for (std::uint32_t i = 0; i < frames; ++i)
        if (left[i] != 0.0f || right[i] != 0.0f)
            return true;
    return false;
}

float peakOf (const float* left, const float* right, std::uint32_t frames) noexcept
{
    float peak = 0.0f;
    for (std::uint32_t i = 0; i < frames; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    return peak;
}

void clear (float* left, float* right, std::uint32_t frames) noexcept
{
    std::fill (left, left + frames, 0.0f);
    std::fill (right, right + frames, 0.0f);
}

// Adds the steady-clock time of a task to its track's figure, also when the task ends early.
struct TickGuard
{
    std::uint64_t& total;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~TickGuard()
    {
        total += static_cast<std::uint64_t> (
            std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count());
    }
};
} // namespace

// ---- tasks ---------------------------------------------------------------------------

void Processor::chainTask (void* job, unsigned track)
{
    auto& j = *static_cast<ChainJob*> (job);
    if (j.processor == nullptr || j.graph == nullptr || track > 7)
        return;
    TickGuard ticks { j.processor->chainTicks[track] };
    chainHalf (job, track);
}

void Processor::chainHalf (void* job, unsigned t)
{
    auto& j = *static_cast<ChainJob*> (job);
    auto& P = *j.processor;
    auto& g = *j.graph;
    auto& C = g.chains[t];
    const std::uint32_t frames = j.frames;
    auto& list = g.chainTrigs[t];
    const std::uint32_t trigCount = std::min<std::uint32_t> (list.count, 8);

    if (j.backPass && (j.phase == 2 || j.phase == 3))
    {
        P.chainBleedPart (j, t);
        return;
    }

    if (! j.backPass)
    {
        float* outL = P.frontOut.left[t];
        float* outR = P.frontOut.right[t];
        clear (outL, outR, frames);
        if (j.continuation && g.chainsDone[t] != 0)
        {
            g.analysers[t].skip (frames);
            return;
        }
        if (list.releasePending != 0)
        {
            C.release();
            list.releasePending = 0;
        }

        std::uint32_t p = 0;
        auto render = [&] (std::uint32_t b) {
            b = std::min (b, frames);
            if (b > p)
            {
                C.processFront (P.machineOut.left[t] + p, P.machineOut.right[t] + p, outL + p, outR + p, b - p);
                p = b;
            }
        };
        const std::uint32_t chokes = std::min<std::uint32_t> (g.shell.chokeCount[t], engine::Shell::kChokes);
        std::uint32_t k = 0;
        for (std::uint32_t i = 0; i < trigCount; ++i)
        {
            const auto& trig = list.trigs[i];
            const std::uint32_t o = std::min (trig.offset, frames);
            // A choke at the trig's frame cuts before the trig starts the sample again.
            for (; k < chokes && g.shell.chokeAt[t][k % engine::Shell::kChokes] <= o; ++k)
                render (g.shell.chokeAt[t][k % engine::Shell::kChokes]);
            render (o);
            if (trig.sampleTrig == 1 && trig.tied == 0)
                C.triggerFront (trig.sampleKnobs, trig.note, trig.velocity, trig.sampleMode, trig.cents);
        }
        for (; k < chokes; ++k)
            render (g.shell.chokeAt[t][k % engine::Shell::kChokes]);
        render (frames);

        if (! j.continuation)
        {
            P.frontPeaks[t][0] = std::max (P.frontPeaks[t][0], peakOf (outL, outL, frames));
            P.frontPeaks[t][1] = std::max (P.frontPeaks[t][1], peakOf (outR, outR, frames));
        }
        if (g.analyse[t] == 1)
            g.analysers[t].process (outL, outR, frames);
        else
            g.analysers[t].skip (frames);
        return;
    }

    // Back pass, whole (phase 0) or up to the delay's input (phase 1).
    BleedLane* lane = nullptr;
    if (j.phase == 1 && P.bleedLaneState != nullptr)
    {
        lane = &P.bleedLaneState.get()[t];
        lane->pieceCount = 0;
        lane->snapshotCount = 0;
        lane->hasDelaySend = 0;
        lane->hasReverbSend = 0;
        lane->skipped = 0;
        lane->inUse = 1;
    }
    float* outL = P.trackOut.left[t];
    float* outR = P.trackOut.right[t];
    clear (outL, outR, frames);
    if (j.continuation && g.chainsDone[t] != 0)
    {
        list.count = 0;
        if (lane != nullptr)
            lane->skipped = 1;
        return;
    }

    // The gate: the musical mute and the trigs' gating, ramped over 5 ms.
    const double rate = P.graphRate();
    const float r = static_cast<float> (std::max (rate, 8000.0) * 0.005);
    const auto& tr = g.shell.tracks[t];
    GateEnvelope gate;
    gate.start (g.gateLevel[t]);
    if (tr.continuous())
    {
        const float g0 = g.gateLevel[t];
        const float target = (tr.muted != 0 || tr.soloOut != 0) && tr.heard != 0 ? 0.0f : 1.0f;
        float fade = r;
        if (g.gateRan[t] != 0 && target < g0)
        {
            const double seconds = tr.musicalMuteBars * 4.0 * 60.0 / std::max (tr.tempo, 20.0);
            const auto musical = static_cast<float> (seconds * rate);
            if (musical > r)
                fade = musical;
        }
        const float most = static_cast<float> (frames) / fade;
        gate.add (static_cast<float> (frames), g0 + std::clamp (target - g0, -most, most));
    }
    else
    {
        for (std::uint32_t i = 0; i < trigCount; ++i)
            gate.step (static_cast<float> (std::min (list.trigs[i].offset, frames)), list.trigs[i].muted != 0 ? 0.0f : 1.0f, r);
        const auto& next = g.trigForecasts[t];
        if (! j.continuation && next.due != 0 && static_cast<float> (next.distance) < r)
            gate.step (static_cast<float> (frames + next.distance), next.muted != 0 ? 0.0f : 1.0f, r);
    }
    g.gateLevel[t] = gate.at (static_cast<float> (frames));
    g.gateRan[t] = 1;

    // Key tracking of the filters.
    const float tune = tr.centsTarget;
    const float keyCents = tune + static_cast<float> (tr.transpose) * 100.0f;
    int lastSounding = -1;
    for (std::uint32_t i = 0; i < trigCount; ++i)
        if (list.trigs[i].muted == 0)
            lastSounding = static_cast<int> (i);
    if (lastSounding < 0)
    {
        const float n = g.lastTrigNote[t] >= 0 ? g.lastTrigNote[t] : (tr.lastNote != 0 ? tr.lastNote : tr.base);
        C.dual.glidePitch (heardPitch (tr, n, keyCents), frames);
    }

    std::uint32_t p = 0;
    auto renderBack = [&] (std::uint32_t b) {
        b = std::min (b, frames);
        while (b > p)
        {
            // Each piece has a straight gate ramp: cut at every gate point inside it.
            std::uint32_t e = b;
            for (unsigned i = 0; i < gate.count; ++i)
            {
                const auto cut = static_cast<std::uint32_t> (std::ceil (gate.time[i]));
                if (cut > p && cut < e)
                    e = cut;
            }
            const float ga = gate.at (static_cast<float> (p));
            const float ge = gate.at (static_cast<float> (e));
            if (lane == nullptr)
            {
                C.processBack (P.frontOut.left[t] + p, P.frontOut.right[t] + p, outL + p, outR + p, e - p, nullptr, ga, ge);
            }
            else
            {
                auto& ch = P.bleedLanes[t];
                const std::uint32_t slot = std::min (lane->pieceCount, BleedLane::kPieces - 1);
                auto& piece = lane->pieces[slot];
                piece.start = p;
                piece.end = e;
                piece.snapshotsBefore = lane->snapshotCount;
                C.processBackToDelay (P.frontOut.left[t] + p, P.frontOut.right[t] + p, ch.preDelay[0] + p, ch.preDelay[1] + p,
                                      ch.delaySend[0] + p, ch.delaySend[1] + p, e - p, nullptr, ga, ge, piece.back);
                lane->pieceCount = slot + 1;
            }
            p = e;
        }
    };

    for (std::uint32_t i = 0; i < trigCount; ++i)
    {
        const auto& trig = list.trigs[i];
        const std::uint32_t o = std::min (trig.offset, frames);
        renderBack (o);
        g.bleedCapture[t] = lane != nullptr ? 1 : 0;
        if (trig.hasLocks == 1)
        {
            std::memcpy (g.liveLocks[t], g.trigLocks[t][i], sizeof (g.liveLocks[t]));
            P.pushTrackStageParameters (g, t, 0.0f, 0.0f);
            C.dual.arrive();
        }
        g.bleedCapture[t] = 0;
        if (trig.muted != 0)
            continue;
        C.triggerBack (trig.velocity, qv::fx::dual::Trig { trig.accent, trig.slide, trig.tied != 0 });
        g.lastTrigNote[t] = trig.note;
        C.dual.setPitch (heardPitch (tr, trig.note, trig.cents + tune));
        if (static_cast<int> (i) == lastSounding)
            C.dual.glidePitch (heardPitch (tr, trig.note, keyCents), frames - o);
    }
    list.count = 0;
    renderBack (frames);

    if (lane != nullptr)
    {
        const auto& ch = P.bleedLanes[t];
        if (lane->hasDelaySend == 0 && anyNonZero (ch.delaySend[0], ch.delaySend[1], frames))
            lane->hasDelaySend = 1;
    }
    else
    {
        P.chainBackEnd (j, t);
    }
}

void Processor::chainBleedPart (ChainJob& j, unsigned t)
{
    if (bleedLaneState == nullptr)
        return;
    auto& g = *j.graph;
    auto& C = g.chains[t];
    auto* lanes = bleedLaneState.get();
    auto& lane = lanes[t];
    if (lane.skipped != 0)
        return;
    const bool delayPhase = j.phase == 2;
    const std::uint32_t frames = j.frames;
    auto& ch = bleedLanes[t];

    bool wanted = delayPhase ? (C.delay.bleed > 0.0f || C.delay.bleedTarget > 0.0f)
                             : (C.reverb.bleed > 0.0f || C.reverb.bleedTarget > 0.0f);
    for (std::uint32_t s = 0; s < lane.snapshotCount && ! wanted; ++s)
        wanted = (delayPhase ? lane.snapshots[s].delay.bleed : lane.snapshots[s].reverb.bleed) >= 0.02f;

    const float* bleedL = nullptr;
    const float* bleedR = nullptr;
    if (wanted)
    {
        clear (ch.bleedIn[0], ch.bleedIn[1], frames);
        for (unsigned other = 0; other < 8; ++other)
        {
            const auto& o = lanes[other];
            if (other == t || o.skipped != 0 || (delayPhase ? o.hasDelaySend : o.hasReverbSend) == 0)
                continue;
            const auto& oc = bleedLanes[other];
            const float* sl = delayPhase ? oc.delaySend[0] : oc.reverbSend[0];
            const float* sr = delayPhase ? oc.delaySend[1] : oc.reverbSend[1];
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                ch.bleedIn[0][i] += sl[i];
                ch.bleedIn[1][i] += sr[i];
            }
        }
        bleedL = ch.bleedIn[0];
        bleedR = ch.bleedIn[1];
        auto& peak = bleedPeaks[t][delayPhase ? 0 : 1];
        peak = std::max (peak, peakOf (bleedL, bleedR, frames));
    }

    std::uint32_t applied = 0;
    auto applyUpTo = [&] (std::uint32_t upTo) {
        for (; applied < upTo && applied < lane.snapshotCount; ++applied)
        {
            const auto& s = lane.snapshots[applied];
            if (delayPhase)
            {
                C.delay.setParameters (s.delay);
                C.reverb.setSendParameters (s.reverb);
            }
            else
            {
                C.reverb.setParameters (s.reverb, false);
                C.finish.setParameters (s.finish);
                C.setBypassed (qv::instrument::FINISH, s.finishNeutral);
            }
        }
    };
    for (std::uint32_t i = 0; i < lane.pieceCount; ++i)
    {
        const auto& piece = lane.pieces[i];
        applyUpTo (piece.snapshotsBefore);
        const std::uint32_t a = piece.start;
        const std::uint32_t n = piece.end - piece.start;
        if (delayPhase)
            C.processBackDelay (ch.preDelay[0] + a, ch.preDelay[1] + a, bleedL != nullptr ? bleedL + a : nullptr,
                                bleedR != nullptr ? bleedR + a : nullptr, ch.reverbFeed[0] + a, ch.reverbFeed[1] + a,
                                ch.reverbSend[0] + a, ch.reverbSend[1] + a, n, nullptr, piece.back);
        else
            C.processBackFromReverb (ch.preDelay[0] + a, ch.preDelay[1] + a, ch.reverbFeed[0] + a, ch.reverbFeed[1] + a,
                                     bleedL != nullptr ? bleedL + a : nullptr, bleedR != nullptr ? bleedR + a : nullptr,
                                     trackOut.left[t] + a, trackOut.right[t] + a, n, nullptr, piece.back);
    }
    applyUpTo (lane.snapshotCount);

    if (delayPhase)
    {
        if (anyNonZero (ch.reverbSend[0], ch.reverbSend[1], frames))
            lane.hasReverbSend = 1;
    }
    else
    {
        chainBackEnd (j, t);
    }
}

void Processor::chainBackEnd (ChainJob& j, unsigned t)
{
    auto& g = *j.graph;
    const std::uint32_t frames = j.frames;
    colorTilt (g, t, trackOut.left[t], trackOut.right[t], frames);
    if (! j.continuation)
        return;
    const float peak = peakOf (trackOut.left[t], trackOut.right[t], frames);
    if (peak >= 0.00001f)
    {
        g.silentFrames[t] = 0;
        return;
    }
    const bool audible = g.shell.tracks[t].audible() || g.chains[t].sampler.audible();
    if (audible)
    {
        g.silentFrames[t] = 0;
        return;
    }
    g.silentFrames[t] += frames;
    if (g.silentFrames[t] >= g.silentLimit)
        g.chainsDone[t] = 1;
}

bool Processor::bleedInUse (const Graph& g, unsigned frames) const noexcept
{
    if (frames > bufferFrames || bleedLaneData.empty() || bleedLaneState == nullptr)
        return false;
    for (unsigned t = 0; t < 8; ++t)
    {
        const auto& C = g.chains[t];
        if (C.delay.bleed > 0.0f || C.reverb.bleed > 0.0f)
            return true;
        const auto count = std::min<std::uint32_t> (g.chainTrigs[t].count, 8);
        for (std::uint32_t i = 0; i < count; ++i)
            if (g.chainTrigs[t].trigs[i].hasLocks != 0
                && (g.trigLocks[t][i][id::reverbBleed].on != 0 || g.trigLocks[t][i][id::delayBleed].on != 0))
                return true;
    }
    return false;
}

void Processor::applyTrigLocks (Graph& g, unsigned t, unsigned i)
{
    if (t > 7 || i > 7 || i >= g.chainTrigs[t].count || g.chainTrigs[t].trigs[i].hasLocks == 0)
        return;
    std::memcpy (g.liveLocks[t], g.trigLocks[t][i], sizeof (g.liveLocks[t]));
    pushTrackStageParameters (g, t, 0.0f, 0.0f);
    g.chains[t].dual.arrive();
}

float Processor::takeBleedPeakForTest (unsigned track, bool reverb) noexcept
{
    if (track > 7)
        return 0.0f;
    auto& peak = bleedPeaks[track][reverb ? 1 : 0];
    const float value = peak;
    peak = 0.0f;
    return value;
}
