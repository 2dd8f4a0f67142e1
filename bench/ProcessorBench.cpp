// One host block through the processor, against the block's deadline.

#include "BenchSupport.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void BM_ProcessorBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Processor processor;
    processor.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
    processor.releaseResources();
}
BENCHMARK (BM_ProcessorBlock)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
