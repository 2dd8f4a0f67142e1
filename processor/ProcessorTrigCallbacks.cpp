// The shell's trig callbacks: every graph's shell calls these with the graph
// as context while it renders a track, on the audio thread or a render-pool
// worker. Each writes only its own track's records, takes no lock and
// allocates nothing.
//
// This form puts a step's effect locks in force for its trig and queues the
// hit for the track chain; the displays' trig log, step lanes, the sample
// layer's knobs and the pattern morph's tables join it later.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>

void Processor::installShellHooks (Graph& g) noexcept
{
    g.shell.onTrig = &Processor::onShellTrig;
    g.shell.beforeTrig = &Processor::beforeShellTrig;
    g.shell.onRelease = &Processor::onShellRelease;
    g.shell.hookUser = &g;
}

void Processor::beforeShellTrig (void*, unsigned, unsigned) {}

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
    const bool fromStep = step < Graph::kSteps;

    // A step's locks replace the active ones; a played note leaves them.
    if (fromStep)
    {
        const float depth = std::clamp (lockDepth, 0.0f, 1.0f);
        const auto& source = g.stepStageSlots[track][step];
        auto& active = g.liveLocks[track];
        for (unsigned i = 0; i < Graph::kStageParams; ++i)
        {
            if (source[i].on != 0)
            {
                active[i].value = source[i].value;
                active[i].amount = depth;
                active[i].returning = 0;
                active[i].on = 1;
            }
            else
            {
                active[i] = Graph::LockRecord {};
            }
        }
    }

    auto& list = g.chainTrigs[track];
    if (list.count >= list.trigs.size())
        return;
    const auto slot = list.count;
    auto& hit = list.trigs[slot];
    hit = ChainTrig {};
    hit.offset = offset;
    hit.note = note;
    hit.velocity = velocity;
    hit.step = fromStep ? static_cast<std::uint8_t> (step) : 255;
    if (fromStep)
    {
        std::copy_n (g.liveLocks[track], Graph::kStageParams, g.trigLocks[track][slot]);
        hit.hasLocks = 1;
    }
    list.count = slot + 1;
}
