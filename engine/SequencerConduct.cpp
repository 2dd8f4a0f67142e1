// The sequencer's conduct hooks: which tracks take part in a bar and how deep,
// what the director learns of each track, move requests, the published conduct
// status (a sequence lock: the audio thread writes, other threads copy), the
// hash of every conduct input and the preview of the next phrase.

#include "engine/Sequencer.h"
#include "engine/Track.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine
{
using namespace conductpattern;

namespace
{
constexpr std::uint64_t kTicksPerPhrase = 4 * Sequencer::kTicksPerBar;

bool silenced (const Track& t) noexcept { return t.muted != 0 || t.soloOut != 0; }

// The track's loop position at a track-step counter (0 starts a pass).
unsigned loopPosition (const Track& t, std::uint64_t counter) noexcept
{
    const pattern::Loop l = t.loop();
    const unsigned lc = pattern::loopLength (l);
    const unsigned b = (l.start + l.phase) % kPatternSteps;
    return (unsigned) ((counter % lc + lc - b % lc) % lc);
}

std::uint16_t motifIdOf (const Engine& e) noexcept
{
    return e.current >= 0 && e.current < (int) kMotifSlots ? e.motifs[(std::size_t) e.current].id : 0;
}
} // namespace

void Sequencer::v2Depth (const std::vector<Track*>& tracks, std::uint64_t bar, float& depth, std::uint16_t& mask) const noexcept
{
    depth = 0.0f;
    mask = 0;
    const unsigned count = (unsigned) std::min<std::size_t> (tracks.size(), kTracks);
    for (unsigned t = 0; t < count; ++t)
    {
        const Track* tr = tracks[t];
        if (tr == nullptr)
            continue;
        const float m = std::fabs (tr->conductDepth);
        if (m >= 0.03f && ! silenced (*tr) && relations.turn (t, bar))
        {
            mask = (std::uint16_t) (mask | (1u << t));
            depth = std::max (depth, m);
        }
    }
}

std::array<DirectorTrack, 16> Sequencer::directorTracks (const std::vector<Track*>& tracks, std::uint64_t bar) const noexcept
{
    std::array<DirectorTrack, 16> out {};
    for (auto& d : out)
        d = DirectorTrack { 0.0f, 0, Role::Unknown };
    const unsigned count = (unsigned) std::min<std::size_t> (tracks.size(), kTracks);
    for (unsigned t = 0; t < count; ++t)
    {
        const Track* tr = tracks[t];
        if (tr == nullptr)
            continue;
        bool any = false;
        for (unsigned s = 0; s < kPatternSteps && ! any; ++s)
            any = tr->liveStep (s).trig != 0;
        out[t].motion = tr->motion;
        out[t].turn = any && ! silenced (*tr) && relations.turn (t, bar) ? 1 : 0;
        out[t].role = tr->conductRole();
    }
    return out;
}

void Sequencer::askConductMove (Move m, bool nowFlag) noexcept
{
    double t = 0.0;
    if (playing != 0 && samplesPerStep > 0.0)
    {
        const double ticks = (double) nextTick - (nextTickTime - now) / (samplesPerStep / kTicksPerStep);
        t = std::max (0.0, ticks) / kTicksPerBar;
    }
    director.ask (m, t, nowFlag);
    publishConduct();
}

void Sequencer::publishConduct() noexcept
{
    statusCount.fetch_add (1, std::memory_order_seq_cst);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    ConductStatus s;
    s.pending = director.pending;
    s.active = director.active;
    s.landed = director.landed;
    s.automatic = director.automatic;
    s.landingBar = director.landingBar;
    s.moveStart = director.moveStart;
    s.moveEnd = director.moveEnd;
    s.landedAt = director.landedAt;
    s.askedAt = director.askedAt;
    s.arc = director.arc;
    s.intensity = director.intensity;
    s.lead = director.planned.lead;
    s.peak = director.planned.peak;
    s.round = (std::uint8_t) std::min<std::uint32_t> (director.round, 255u);
    s.rounds = (std::uint8_t) std::min<std::uint32_t> (director.rounds, 255u);
    s.cycle = director.planned.cycle;
    s.phase = director.phase;
    for (unsigned t = 0; t < kTracks; ++t)
        s.tags[t] = director.tags[t];
    status = s;
    std::atomic_thread_fence (std::memory_order_seq_cst);
    statusCount.fetch_add (1, std::memory_order_seq_cst);
}

Sequencer::ConductStatus Sequencer::conductPublished() const noexcept
{
    ConductStatus result {};
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const std::uint32_t before = statusCount.load (std::memory_order_seq_cst);
        if ((before & 1u) != 0)
            continue;
        std::atomic_thread_fence (std::memory_order_seq_cst);
        result = status;
        std::atomic_thread_fence (std::memory_order_seq_cst);
        if (statusCount.load (std::memory_order_seq_cst) == before)
            return result;
    }
    return result;
}

std::uint64_t Sequencer::conductInputs (const std::vector<Track*>& tracks) const noexcept
{
    std::uint64_t h = 0x14650FB0739D0383ull;
    const auto mixBits = [&h] (std::uint32_t v) noexcept { h = (h ^ v) * 0x100000001B3ull; };
    const auto mix = [&mixBits] (float f) noexcept { mixBits (std::bit_cast<std::uint32_t> (f)); };
    const unsigned count = (unsigned) std::min<std::size_t> (tracks.size(), kTracks);
    for (unsigned t = 0; t < count; ++t)
    {
        const Track* tr = tracks[t];
        if (tr == nullptr)
            continue;
        mix (tr->motion);
        mix (tr->conductDepth);
        mix (tr->conductReach);
        mix (barEnergy[t]);
        mix (silenced (*tr) ? 1.0f : 0.0f);
        mix ((float) tr->gestureMask);
    }
    const DirectorSettings& live = director.live;
    mix (live.autoSteer != 0 ? 1.0f : 0.0f);
    mix (live.x);
    mix (live.y);
    mix ((float) live.moves);
    mix ((float) live.landing);
    mix ((float) live.lead);
    mix ((float) live.held);
    mix ((float) director.pending);
    mix ((float) director.landingBar);
    return h;
}

std::uint32_t Sequencer::conductBaseSeed() const noexcept
{
    const auto seedA = (std::uint32_t) chanceHold.seed;
    const auto seedB = (std::uint32_t) patternId;
    return (seedA * 0x7F4A7C15u ^ seedB * 0x1CE4E5B9u) & ~1u;
}

std::uint32_t Sequencer::trackConductSeed (unsigned track) const noexcept
{
    const auto seedA = (std::uint32_t) chanceHold.seed;
    const auto seedB = (std::uint32_t) patternId;
    return ((0x133111EBu * (track + 1u)) ^ seedA * 0x7F4A7C15u ^ seedB * 0x1CE4E5B9u) | 1u;
}

bool Sequencer::directorBusy (const Director& d) noexcept
{
    return d.live.autoSteer != 0 || d.live.lead >= 0 || d.pending != Move::None || d.active != Move::None;
}

const Plan& Sequencer::planConductBar (Conductor& c, Director& d, std::uint32_t& applied,
                                       const std::vector<Track*>& tracks, std::uint64_t bar) const noexcept
{
    const std::uint32_t a = conductBaseSeed();
    if ((a ^ 0x4F6CDD1Du) != applied)
    {
        applied = a ^ 0x4F6CDD1Du;
        c.reset (a ^ 0x4F6CDD1Du);
        d.reset (a ^ 0x73022E6Fu);
    }
    float depth = 0.0f;
    std::uint16_t mask = 0;
    v2Depth (tracks, bar, depth, mask);
    return d.plan (c, bar, depth, mask, directorTracks (tracks, bar));
}

void Sequencer::conductTick (std::uint64_t tick, const std::vector<Track*>& tracks, const gesture::Snapshot* snapshot,
                             const std::array<std::uint8_t, kTracks>& passStarts) noexcept
{
    const std::uint64_t bar = tick / kTicksPerBar;
    bool planned = false;
    const auto planOnce = [&]() noexcept {
        if (planned)
            return;
        planned = true;
        conductPlan = &planConductBar (conductor, director, conductSeedApplied, tracks, bar);
        publishConduct();
    };

    // At a bar line a busy director plans the bar once.
    if (tick % kTicksPerBar == 0 && directorBusy (director) && (std::int64_t) bar != conductPlannedBar)
    {
        conductPlannedBar = (std::int64_t) bar;
        planOnce();
    }

    const unsigned count = (unsigned) std::min<std::size_t> (tracks.size(), kTracks);
    for (unsigned t = 0; t < count; ++t)
    {
        Track* tr = tracks[t];
        if (tr == nullptr || passStarts[t] == 0 || ! relations.turn (t, bar))
            continue;
        planOnce();
        bool gestureTook = false;
        const unsigned T = pattern::ticksPerStep (tr->speed);
        const std::uint64_t n = tick / T;
        if (snapshot != nullptr)
            gestureTook = tr->gesturePass (*snapshot, t, tick - gestureOriginTick);
        else
            tr->releaseGesture();
        if (gestureTook)
            continue;
        const unsigned L = pattern::loopLength (tr->loop());
        tr->conductPass (n / L, barEnergy[t], trackConductSeed (t), conductPlan, t, &director.drives[t]);
    }
}

bool Sequencer::previewConduct (const std::vector<Track*>& tracks, ConductPreview& out) const noexcept
{
    out = ConductPreview {};
    for (auto& o : out.outputs)
        o.reset();
    if (playing == 0)
        return false;
    out.inputs = conductInputs (tracks);

    // Copies: nothing of the live objects changes.
    Conductor c = conductor;
    Director d = director;
    std::uint32_t applied = conductSeedApplied;
    const unsigned count = (unsigned) std::min<std::size_t> (tracks.size(), kTracks);
    std::array<Engine, kTracks> engines {};
    std::array<std::uint32_t, kTracks> seeds {};
    std::uint32_t wanted = 0;
    for (unsigned t = 0; t < count; ++t)
    {
        if (tracks[t] == nullptr)
            continue;
        engines[t] = tracks[t]->conduct;
        seeds[t] = tracks[t]->conductSeed;
        wanted |= 1u << t;
    }
    // The copies start from the seeds the live planning would give them.
    {
        const std::uint32_t a = conductBaseSeed();
        if ((a ^ 0x4F6CDD1Du) != applied)
        {
            applied = a ^ 0x4F6CDD1Du;
            c.reset (a ^ 0x4F6CDD1Du);
            d.reset (a ^ 0x73022E6Fu);
        }
    }

    const std::uint64_t T0 = nextTick;
    out.phrase = T0 / kTicksPerPhrase + 1;
    const std::uint64_t K = kTicksPerPhrase * out.phrase;
    std::int64_t lastPlanned = conductPlannedBar;
    const Plan* plan = nullptr;

    for (std::uint64_t tick = T0; tick <= K + kTicksPerBar - 1 && wanted != 0; ++tick)
    {
        const std::uint64_t bar = tick / kTicksPerBar;
        bool planned = false;
        const auto planOnce = [&]() noexcept {
            if (planned)
                return;
            planned = true;
            plan = &planConductBar (c, d, applied, tracks, bar);
        };
        if (tick % kTicksPerBar == 0 && directorBusy (d) && (std::int64_t) bar != lastPlanned)
        {
            lastPlanned = (std::int64_t) bar;
            planOnce();
        }
        for (unsigned t = 0; t < count; ++t)
        {
            const Track* tr = tracks[t];
            if (tr == nullptr)
                continue;
            const unsigned T = pattern::ticksPerStep (tr->speed);
            if (tick % T != 0)
                continue;
            const std::uint64_t n = tick / T;
            if (loopPosition (*tr, n) != 0 || ! relations.turn (t, bar))
                continue;
            planOnce();
            const unsigned L = pattern::loopLength (tr->loop());
            const Output* o = tr->conductPreviewPass (engines[t], seeds[t], n / L, barEnergy[t], trackConductSeed (t),
                                                      *plan, t, &d.drives[t]);
            if (tick < K || (wanted & (1u << t)) == 0)
                continue;
            wanted &= ~(1u << t);
            out.has[t] = true;
            out.tick[t] = tick;
            if (o != nullptr)
                out.outputs[t] = *o;
            out.motifId[t] = motifIdOf (engines[t]);
            if (! out.ready)
            {
                out.plan = *plan;
                out.ready = true;
            }
        }
    }
    return out.ready;
}
} // namespace engine
