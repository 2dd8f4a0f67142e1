// Conduct steering: what conduct mode asks of the live graph's director, its
// move requests and cancels, the tracks' reach from the pads and motion
// targets, and the conduct preview made under the graph lock.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>
#include <cmath>

using engine::conductpattern::Director;
using engine::conductpattern::Move;

void Processor::steerConduct (Graph& g) noexcept
{
    auto& c = conductSteering;
    auto& seq = g.shell.sequencer;
    auto& live = seq.director.live;
    const bool v3 = c.v3Page.load();
    const bool parked = c.parked.load();

    live.autoSteer = v3 && c.selfSteer.load() && ! parked ? 1 : 0;
    live.x = c.dirX[0].load();
    live.y = c.dirY[0].load();
    live.perTrack = 1;
    for (unsigned t = 0; t < 16; ++t)
    {
        live.trackX[t] = t < 8 ? c.dirX[t].load() : 0.0f;
        live.trackY[t] = t < 8 ? c.dirY[t].load() : 0.0f;
    }
    live.moves = (std::uint8_t) (v3 ? std::clamp (c.moves.load(), 0, 2) : 0);
    live.landing = (std::uint8_t) std::clamp (c.landing.load(), 1, 16);
    live.lead = (std::int8_t) (parked || ! v3 ? -1 : std::clamp (c.lead.load(), -1, 7));
    live.held = (std::uint16_t) (parked ? 0xFFu : (v3 ? (c.held.load() & 0xFFu) : 0u));

    for (unsigned t = 0; t < 8; ++t)
    {
        const float more = std::max (0.0f, c.more[t].load());
        const float less = std::max (0.0f, c.less[t].load());
        const float reach = 0.5f * std::pow (std::min (1.0f, more), 0.85f) - 0.5f * std::pow (std::min (1.0f, less), 0.85f);
        g.shell.tracks[t].conductReach = std::clamp (reach, -1.0f, 1.0f);
    }

    auto& d = seq.director;
    if (c.cancelPending.exchange (0) != 0)
    {
        d.pending = Move::None;
        d.automatic = false;
        seq.publishConduct();
    }
    if (c.cancelAll.exchange (0) != 0)
    {
        d.pending = Move::None;
        d.automatic = false;
        d.active = Move::None;
        seq.publishConduct();
    }
    if (v3)
    {
        const std::int32_t q = c.queuedMove.exchange (0);
        if (q > 0)
        {
            const int code = q - 1;
            seq.askConductMove ((Move) (code % 16), code >= 16);
        }
    }
    else
    {
        c.queuedMove.store (0);
        d.pending = Move::None;
        d.automatic = false;
        seq.publishConduct();
    }
}

void Processor::setConductQ (int q)
{
    conductQBars = q;
    conductSteering.landing.store ((int) Director::landOf ((unsigned) std::max (1, q)));
}

void Processor::conductMove (int move, bool now)
{
    if (move < 1 || move > 5)
        return;
    conductSteering.queuedMove.store (move + 16 * (now ? 1 : 0) + 1);
}

void Processor::setConductMotion (unsigned track, float m)
{
    if (track > 7 || ! std::isfinite (m))
        return;
    const juce::ScopedLock lock (stateLock);
    if (graph != nullptr)
        graph->shell.tracks[track].motion = std::clamp (m, -1.0f, 1.0f);
}

bool Processor::previewConduct (engine::ConductPreview& out)
{
    const juce::ScopedLock lock (stateLock);
    if (graph == nullptr)
    {
        out = engine::ConductPreview {};
        return false;
    }
    return graph->shell.sequencer.previewConduct (graph->shell.trackList, out);
}

std::uint64_t Processor::conductInputs()
{
    const juce::ScopedLock lock (stateLock);
    return graph != nullptr ? graph->shell.sequencer.conductInputs (graph->shell.trackList) : 0;
}
