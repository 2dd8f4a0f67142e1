// Stand-ins for operations that neighbouring topics build (effect values and
// chain jobs, transport and launches, MIDI input and output). Each does the
// least the block path needs to run and sound; this file goes away when the
// real ones arrive.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>

void Processor::chainTask (void* context, std::uint32_t track) noexcept
{
    auto& job = *static_cast<ChainJob*> (context);
    auto& p = *job.processor;
    if (track > 7 || job.graph == nullptr)
        return;
    const auto n = job.frames;
    if (! job.backPass)
    {
        std::copy_n (p.machineOut.left[track], n, p.frontOut.left[track]);
        std::copy_n (p.machineOut.right[track], n, p.frontOut.right[track]);
        return;
    }
    if (job.phase != 0 && job.phase != 3)
        return;
    std::copy_n (p.frontOut.left[track], n, p.trackOut.left[track]);
    std::copy_n (p.frontOut.right[track], n, p.trackOut.right[track]);
    if (job.continuation)
        job.graph->chainsDone[track] = qv::instrument::TrackChain::silent (p.trackOut.left[track], p.trackOut.right[track], n);
}

bool Processor::bleedInUse (const Graph&, std::uint32_t) const noexcept { return false; }

float Processor::fxValue (const Graph& g, std::uint32_t track, FxParam p) const noexcept
{
    const auto index = static_cast<std::uint32_t> (p);
    if (track > 7 || index >= Graph::kStageParams)
        return 0.0f;
    return g.image.tracks[track][index];
}

void Processor::refreshImage (Graph&) const {}
void Processor::pushParameters (Graph&) {}
void Processor::pushStageParameters (Graph&, std::uint32_t, int) {}
void Processor::updateTransport() {}
void Processor::handleMidi (juce::MidiBuffer&, std::uint32_t) {}
std::uint32_t Processor::launchOffsetInBlock (std::uint32_t samples) const { return samples; }
void Processor::launchReady (std::uint32_t, bool) {}
