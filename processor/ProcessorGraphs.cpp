#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"
#include "fx/master/Chain.h"

#include <algorithm>
#include <utility>
#include <atomic>
#include <vector>

namespace
{
std::atomic<std::int64_t> freedCount { 0 };

void freeGraph (Processor::Graph* g)
{
    delete g;
    freedCount.fetch_add (1);
}
} // namespace

std::int64_t Processor::graphsFreed() noexcept { return freedCount.load(); }

void Processor::freeRetiredGraphs (double nowSeconds)
{
    {
        // Never wait for the state lock here: a waiting thread is handed the lock as it is let go and keeps the
        // audio thread out until it gets to run. A busy lock leaves the lists for the next pass.
        const juce::ScopedTryLock lock (stateLock);
        if (lock.isLocked())
        {
            fadeRegistry.drainRetired ([&] (Graph* g) { doomedGraphs.push_back ({ g, nowSeconds }); });
            for (Graph* g = std::exchange (strandedGraphs, nullptr); g != nullptr;)
            {
                Graph* next = std::exchange (g->retiredNext, nullptr);
                doomedGraphs.push_back ({ g, nowSeconds });
                g = next;
            }
        }
    }
    // Freed outside the lock, at least a second after retiring, and never while
    // the switch hand-over still has to capture the graph.
    const Graph* outgoing = launchHandOver.outgoing.load();
    std::size_t kept = 0;
    for (auto& entry : doomedGraphs)
    {
        if (entry.graph == nullptr)
            continue;
        if (nowSeconds - entry.retiredAt < 1.0 || entry.graph == outgoing)
            doomedGraphs[kept++] = entry;
        else
            freeGraph (entry.graph);
    }
    doomedGraphs.resize (kept);
}

void Processor::prepareGraph (Graph& g, unsigned frames)
{
    g.processor = this;
    g.serial = graphSerialCounter.fetch_add (1) + 1;
    installShellHooks (g);
    for (auto& trigs : g.trigRecords)
    {
        trigs.count = 0;
        trigs.flag = 0;
    }
    const double rate = graphRate();
    const unsigned n = std::max (1u, frames == 0 ? static_cast<unsigned> (bufferFrames) : frames);
    g.shell.setSampleRate (static_cast<float> (rate));
    g.layerShell.setSampleRate (static_cast<float> (rate));
    g.layerShell.prepareMirrorOutput (n);
    // A live graph leaves its evolution passes to the pattern worker; makers of
    // offline graphs set this back to 0 so their passes run inline.
    g.shell.evolveOnWorker = 1;
    for (auto& chain : g.chains)
        chain.prepare (rate, n);
    for (auto& analyser : g.analysers)
        analyser.prepare (rate, n);
    // 255 is no parameter's value: the next push sends every knob of both machines again.
    for (auto& image : g.pushedParams)
        image.fill (255);
    for (auto& image : g.layerImages)
        image.fill (255);
}

void Processor::makeFirstGraph()
{
    auto first = std::make_unique<Graph>();
    first->processor = this;
    first->serial = graphSerialCounter.fetch_add (1) + 1;
    installShellHooks (*first);
    graph = first.release();
    // A graph let go of with every retire list full waits in a chain of its own
    // until the pattern worker takes it (the audio thread never frees one).
    fadeRegistry.strandUser = this;
    fadeRegistry.strand = [] (void* user, Graph* g) noexcept {
        auto& p = *static_cast<Processor*> (user);
        g->retiredNext = p.strandedGraphs;
        p.strandedGraphs = g;
    };
    fadeRegistry.current = graph;
    fadeRegistry.hasCurrent = true;
}

void Processor::retireGraphsForNewRate()
{
    // Builds still running for the old rate are dropped when they finish.
    graphEpoch.fetch_add (1);
    fadeRegistry.retireInFlight();
    for (auto& slot : slotGraphs)
    {
        if (slot != nullptr && slot != graph && ! fadeRegistry.retire (slot))
            continue; // every list full: the slot keeps it, so it is still freed later
        slot = nullptr;
    }
}

void Processor::freeAllGraphs()
{
    // Every graph the processor can reach, each freed once even when two places name it.
    std::vector<Graph*> all;
    {
        const juce::ScopedLock lock (stateLock);
        if (fadeRegistry.hasReady)
            all.push_back (fadeRegistry.ready);
        for (int i = 0; i < fadeRegistry.fadingCount; ++i)
            all.push_back (fadeRegistry.fading[static_cast<std::size_t> (i)].graph);
        fadeRegistry.fadingCount = 0;
        fadeRegistry.ready = nullptr;
        fadeRegistry.hasReady = false;
        fadeRegistry.drainRetired ([&] (Graph* g) { all.push_back (g); });
        for (auto& slot : slotGraphs)
            all.push_back (std::exchange (slot, nullptr));
        for (Graph* g = std::exchange (strandedGraphs, nullptr); g != nullptr;)
        {
            all.push_back (g);
            g = std::exchange (g->retiredNext, nullptr);
        }
        for (auto& entry : doomedGraphs)
            all.push_back (entry.graph);
        doomedGraphs.clear();
        all.push_back (std::exchange (graph, nullptr));
        fadeRegistry.current = nullptr;
        fadeRegistry.hasCurrent = false;
    }
    std::vector<Graph*> done;
    for (auto* g : all)
    {
        if (g == nullptr || std::find (done.begin(), done.end(), g) != done.end())
            continue;
        done.push_back (g);
        freeGraph (g);
    }
}

void Processor::emptyForNewProject()
{
    const juce::ScopedLock lock (stateLock);
    fadeRegistry.retireInFlight();

    auto silence = [] (Graph* g) {
        if (g == nullptr)
            return;
        g->shell.sequencer.forgetQueued();
        for (auto& track : g->shell.tracks)
        {
            track.kill();
            track.dropLeaving();
        }
        for (auto& chain : g->chains)
            chain.reset();
        g->rackChain.reset();
    };
    silence (graph);
    for (auto* slot : slotGraphs)
        if (slot != graph)
            silence (slot);

    masterChain->reset();

    // Only a prepared processor takes the parameters in again and brings its chains to rest at once.
    if (sampleRate > 0.0 && graph != nullptr)
    {
        refreshImage (*graph);
        pushParameters (*graph);
        pushStageParameters (*graph, 0, -1);
        for (auto& chain : graph->chains)
            chain.settle (true);
    }
}
