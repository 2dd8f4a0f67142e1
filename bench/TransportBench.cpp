// The per-piece work before the render at 48 kHz / 512: the transport with the
// arpeggiators, a handful of MIDI notes in "Keys" mode, and a pattern launch
// with its fade bookkeeping every 16 blocks (the render itself is BlockBench's).

#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void BM_TransportMidiLaunch (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<Processor>();
    auto& p = *processor;
    p.prepareToPlay (kRate, kBlock);
    p.parameters->getParameter ("play")->setValueNotifyingHost (1.0f);
    // Two graphs that take turns as the ready one.
    std::array<Processor::Graph*, 2> spare {};
    for (auto& g : spare)
    {
        g = new Processor::Graph();
        g->processor = &p;
        p.prepareGraph (*g, 0);
    }
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 100 + 50);
    }
    auto* first = p.graph;
    std::uint64_t block = 0;
    const juce::ScopedLock lock (p.stateLock);
    for (auto _ : state)
    {
        p.pieceSamples.store (kBlock);
        p.updateTransport();
        p.handleMidi (midi, kBlock);
        if (++block % 16 == 0)
        {
            auto* next = spare[block / 16 % 2];
            if (next != p.graph)
            {
                next->pattern = static_cast<int> (block / 16 % 8);
                p.fadeRegistry.ready = next;
                p.fadeRegistry.hasReady = true;
                p.queuedSlot.store (next->pattern);
                p.launchFollowUp.store (false);
                const auto at = p.launchOffsetInBlock (kBlock);
                p.launchReady (at < kBlock ? at : 0, false);
                // The bench keeps its two graphs: nothing is retired for real.
                p.fadeRegistry.fadingCount = 0;
                p.fadeRegistry.retiredCount = 0;
            }
        }
        benchmark::DoNotOptimize (p.transportPpq);
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
    // The graphs not playing go back to the processor to be freed.
    for (auto* g : { first, spare[0], spare[1] })
        if (g != p.graph)
            p.fadeRegistry.retire (g);
    p.releaseResources();
}
BENCHMARK (BM_TransportMidiLaunch)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
