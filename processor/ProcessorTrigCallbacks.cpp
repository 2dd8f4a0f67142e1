// The shell's trig callbacks: every graph's shell calls these with the graph
// as context while it renders a track, on the audio thread or a render-pool
// worker. Each writes only its own track's records (the shared counters are
// atomics, the trig log has one writer per track), takes no lock and
// allocates nothing.
//
// A trig puts its step's effect locks in force, queues the hit for the track's
// sample layer with the layer's knobs, and feeds the trig log, the activity
// counters and the step lanes, those three only for the graph that is heard.

#include "processor/PluginProcessor.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
using Graph = Processor::Graph;

constexpr std::uint16_t samplerMachine = 2301;
constexpr int delaySendIndex = 1;            // "delay_send"
constexpr int reverbSendIndex = 10;          // "reverb_send"
constexpr int sampleKnobFirst = 136;         // "sample_tune" .. "sample_select", eight in a row
constexpr FxParam samplePlay = fxParam (198); // "sample_play"
constexpr FxParam sampleChop = fxParam (400); // "sample_chop"

bool heard (const Graph& g) noexcept
{
    return g.processor != nullptr && (&g == g.processor->graph || g.sounding || g.fading);
}

// A parameter's value for a trig: the base with the active lock, moved by movements and bent by the leans.
float trigValue (const Graph& g, unsigned track, FxParam p) noexcept
{
    const int t = static_cast<int> (track);
    if (g.processor == nullptr)
    {
        const auto& lock = g.liveLocks[track][fxIndex (p)];
        const float base = g.fxImage[track][fxIndex (p)];
        if (lock.on == 0)
            return base;
        return lock.amount >= 1.0f ? lock.value : base + (lock.value - base) * lock.amount;
    }
    const auto& processor = *g.processor;
    const float base = processor.lockedBase (g, t, p);
    return processor.leanFx (g, t, p, processor.fxValueMovedFrom (g, t, p, base));
}

int clampedRound (float v, int lo, int hi) noexcept
{
    if (! std::isfinite (v))
        return lo;
    return std::clamp (static_cast<int> (std::nearbyint (v)), lo, hi);
}

// The step a track plays for step s: the gesture's, the conductor's or its own.
const engine::Step& playedStep (const engine::Track& track, unsigned s) noexcept
{
    if ((track.gestureMask & (1u << s)) != 0)
        return track.gestureSteps[s];
    if ((track.conductMask & (1u << s)) != 0)
        return track.conductSteps[s];
    return track.liveStep (s);
}
} // namespace

void Processor::installShellHooks (Graph& g) noexcept
{
    g.shell.onTrig = &Processor::onShellTrig;
    g.shell.beforeTrig = &Processor::beforeShellTrig;
    g.shell.onRelease = &Processor::onShellRelease;
    g.shell.hookUser = &g;
}

void Processor::beforeShellTrig (void* context, unsigned track, unsigned step)
{
    if (context == nullptr || track > 7)
        return;
    auto& g = *static_cast<Graph*> (context);
    auto& tr = g.shell.tracks[track];
    if (tr.machineKind != samplerMachine || g.processor == nullptr)
        return;

    float mode = 0.0f;
    if (step < Graph::kSteps)
    {
        const auto& lock = g.stepStageSlots[track][step][fxIndex (samplePlay)];
        mode = lock.on != 0 ? lock.value : g.fxImage[track][fxIndex (samplePlay)];
        const unsigned pass = g.shell.lastCyclePass[track];
        if (pass >= 1 && pass <= 8)
        {
            const float noted = g.noteStageLocks[step * 8 + pass - 1][track][fxIndex (samplePlay)];
            if (! std::isnan (noted))
                mode = noted;
        }
    }
    else
        mode = trigValue (g, track, samplePlay);
    const float chop = trigValue (g, track, sampleChop);
    tr.setSampleMode (static_cast<unsigned> (clampedRound (mode, 0, 9)), chop >= 0.5f);
}

void Processor::onShellRelease (void* context, unsigned track)
{
    if (context == nullptr || track > 7)
        return;
    static_cast<Graph*> (context)->chainTrigs[track].releasePending = 1;
}

void Processor::onShellTrig (void* context, unsigned track, unsigned offset, std::uint8_t note, float velocity,
                             const std::array<std::uint8_t, 8>&, unsigned step, float lockDepth)
{
    if (context == nullptr || track > 7)
        return;
    auto& g = *static_cast<Graph*> (context);
    auto& tr = g.shell.tracks[track];
    Processor* const owner = g.processor;
    const bool fromStep = step < Graph::kSteps;
    const bool isHeard = heard (g);
    const float energy = g.shell.lastLean[track];
    // The shell hands over each hit of a step as a trig of its own; none is a repeat here.
    constexpr std::uint8_t repeat = 0;

    // 1. Trig log, for the stage visualiser while it listens.
    if (owner != nullptr && isHeard && owner->trigLogs[track].subscribers.load (std::memory_order_relaxed) > 0)
    {
        auto& log = owner->trigLogs[track];
        const auto n = log.written.load (std::memory_order_relaxed);
        auto& e = log.entries[n % log.entries.size()];
        e.time = std::chrono::duration_cast<std::chrono::nanoseconds> (
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
        e.offset = offset;
        e.velocity = velocity;
        e.articulation = 0.0f;
        e.lockDepth = lockDepth;
        e.energy = energy;
        e.track = static_cast<std::uint8_t> (track);
        e.step = fromStep ? static_cast<std::uint8_t> (step) : 255;
        e.note = note;
        e.repeat = repeat;
        log.written.store (n + 1, std::memory_order_release);
    }

    // 2. Fired mark, read and reset by the pattern morph.
    if (repeat == 0)
        g.trigRecords[track].flag = 1;

    // 3. Activity counters.
    if (owner != nullptr)
    {
        if (isHeard && tr.muted == 0 && tr.soloOut == 0)
            owner->trigCounters[track].fetch_add (1, std::memory_order_relaxed);
        owner->totalTrigs.fetch_add (1, std::memory_order_relaxed);
    }

    // 4. Step lane: where in the track's window the step shows.
    if (owner != nullptr && fromStep && repeat == 0 && &g == owner->graph)
    {
        int w = tr.lengthOverride > 0 ? tr.lengthOverride : static_cast<int> (tr.length);
        w = std::clamp (w, 1, 16);
        const int a = static_cast<int> (tr.start), o = static_cast<int> (tr.phase);
        const int r = tr.rotate + tr.shift;
        const int q = (((static_cast<int> (step) - a - o) % 16) + 16) % 16;
        auto& lane = owner->stepLanes[track];
        if (q < w && lane.count < lane.pairs.size())
        {
            const int W = tr.reverse != 0 ? w - 1 - q : q;
            const int position = (a + o + ((((W + r) % w) + w) % w)) % 16;
            lane.pairs[lane.count++] = { offset, static_cast<std::uint32_t> (position) };
        }
    }

    // 5. A step's locks replace the active ones; a played note leaves them.
    if (fromStep)
    {
        g.mixState.lastEnergy[track] = energy;
        const float depth = std::clamp (lockDepth, 0.0f, 1.0f);
        const auto& source = g.stepStageSlots[track][step];
        const unsigned pass = g.shell.lastCyclePass[track];
        const float* noted = pass >= 1 && pass <= 8 ? g.noteStageLocks[step * 8 + pass - 1][track] : nullptr;
        auto& active = g.liveLocks[track];
        const bool sendGate = owner != nullptr && owner->lockSendGateValue != nullptr
                              && owner->lockSendGateValue->load (std::memory_order_relaxed) > 0.5f;
        for (unsigned i = 0; i < Graph::kStageParams; ++i)
        {
            bool on = source[i].on != 0;
            float value = source[i].value;
            if (noted != nullptr && ! std::isnan (noted[i]))
            {
                on = true;
                value = noted[i];
            }
            if (on)
            {
                active[i].value = value;
                active[i].amount = depth;
                active[i].returning = 0;
                active[i].on = 1;
            }
            else if (! sendGate && (i == delaySendIndex || i == reverbSendIndex) && active[i].on != 0)
            {
                // Send locks outlive their step unless the send gate is on.
                active[i].returning = 1;
            }
            else
            {
                active[i] = Graph::LockRecord {};
            }
        }
    }

    // 6. The hit for the track's sample layer.
    auto& list = g.chainTrigs[track];
    if (list.count >= list.trigs.size())
        return;
    const auto slot = list.count;
    auto& hit = list.trigs[slot];
    hit = ChainTrig {};
    hit.offset = offset;
    hit.note = note;
    hit.velocity = velocity;
    for (int k = 0; k < 8; ++k)
        hit.sampleKnobs[static_cast<std::size_t> (k)]
            = static_cast<std::uint8_t> (clampedRound (trigValue (g, track, fxParam (sampleKnobFirst + k)), 0, 127));
    const int select = hit.sampleKnobs[7];
    hit.sampleKnobs[7] = static_cast<std::uint8_t> (select > 0 ? select - 1 : 0);
    hit.sampleTrig = select > 0 ? 1 : 0;
    auto mode = static_cast<std::uint8_t> (clampedRound (trigValue (g, track, samplePlay), 0, 9));
    if (trigValue (g, track, sampleChop) >= 0.5f)
        mode = static_cast<std::uint8_t> (mode | 0x40u);
    const auto moved = g.shell.movements.both (track, 1, 0);
    if (! moved.lfo.live() && ! moved.envelope.live() && ! moved.curve.live())
        mode = static_cast<std::uint8_t> (mode | 0x80u);
    hit.sampleMode = mode;
    hit.cents = tr.pitchNow * 100.0f;
    hit.step = fromStep ? static_cast<std::uint8_t> (step) : 255;
    hit.tied = g.shell.lastHeld[track];
    if (fromStep)
    {
        std::copy_n (g.liveLocks[track], Graph::kStageParams, g.trigLocks[track][slot]);
        hit.hasLocks = 1;
    }
    list.count = slot + 1;

    if (repeat != 0)
        return;
    if (! fromStep)
    {
        // A played note: the next step carries no slide from before it.
        g.lastTrigSteps[track] = -1;
        g.lastTrigValues[track] = 0.0f;
        return;
    }
    const auto& played = playedStep (tr, step);
    hit.accent = static_cast<float> (played.accent) / 127.0f;
    hit.slide = g.lastTrigSteps[track] == static_cast<std::int16_t> (step) ? 0.0f : g.lastTrigValues[track];
    g.lastTrigSteps[track] = static_cast<std::int16_t> (step);
    g.lastTrigValues[track] = static_cast<float> (played.slide) / 127.0f;
}
