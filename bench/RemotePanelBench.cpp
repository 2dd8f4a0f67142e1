// One host block with the remote panel's queued input applied in it: knob
// turns, pages and stage buttons as a busy client sends them (a pad's cost is
// the sound it starts, measured with the engine).

#include "BenchSupport.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void BM_RemotePanelBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<Processor>();
    auto& p = *processor;
    p.prepareToPlay (kRate, kBlock);
    p.surfaceStage = 3; // knobs turn effect parameters
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    const int events = static_cast<int> (state.range (0));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < events; ++i)
        {
            using Kind = Processor::PanelEventKind;
            const Kind kind = static_cast<Kind> (1 + i % 3);
            const int index = kind == Kind::stage ? 3 : i % 8;
            p.queuePanelEvent (kind, index, kind == Kind::knob ? 0.01f : 0.8f);
        }
        state.ResumeTiming();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.PauseTiming();
        p.applyPanelWrites();
        state.ResumeTiming();
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
    p.releaseResources();
}
BENCHMARK (BM_RemotePanelBlock)->Arg (0)->Arg (64)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
