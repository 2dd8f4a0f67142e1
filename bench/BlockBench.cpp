// Host blocks through the whole block path at 48 kHz / 512, against the
// block's deadline: one piece per block, every track of the graph triggered
// every eight blocks so all eight machines and chains are busy; and the same
// with a 1024-sample host block cut into two prepared pieces.

#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kPrepared = 512;

void runBlocks (benchmark::State& state, int hostBlock)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<Processor>();
    processor->prepareToPlay (kRate, kPrepared);
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    std::uint64_t block = 0;
    for (auto _ : state)
    {
        if (block++ % 8 == 0)
        {
            const juce::ScopedLock lock (processor->stateLock);
            for (unsigned t = 0; t < 8; ++t)
                processor->graph->shell.trig (t, 0.9f, 0);
        }
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    kavrobench::reportDeadline (state, hostBlock, kRate);
    processor->releaseResources();
}

void BM_ProcessBlock512 (benchmark::State& state) { runBlocks (state, 512); }
void BM_ProcessBlock1024InPieces (benchmark::State& state) { runBlocks (state, 1024); }
BENCHMARK (BM_ProcessBlock512)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlock1024InPieces)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
