// The per-block effect work of the processor at 48 kHz with 512-frame blocks:
// one stage push of a track (about 500 effective values through locks,
// movements and leans into six settings records), and the chain jobs of
// eight tracks (front and back halves, two trigs each) on the render pool.

#include "BenchSupport.h"
#include "engine/RenderPool.h"
#include "processor/ProcessorEffects.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr unsigned kBlock = 512;

struct Rig
{
    Rig()
    {
        processor->sampleRate = kRate;
        processor->allocateBuffers (kBlock);
        processor->prepareGraph (*graph, kBlock);
        auto& g = *graph;
        // A busy track: some locks, a few leans, every stage switched in.
        std::uint32_t seed = 12345u;
        for (unsigned t = 0; t < 8; ++t)
        {
            for (int p = 0; p < kFxParams; ++p)
            {
                seed = seed * 1664525u + 1013904223u;
                g.fxImage[t][p] = static_cast<float> (seed >> 8) / 16777216.0f;
            }
            g.fxImage[t][0] = 2.0f;   // delay TAPE
            g.fxImage[t][9] = 1.0f;   // reverb VELVET
            g.fxImage[t][119] = 9.0f; // the dual filter
            for (int p = 0; p < kFxParams; p += 17)
                g.liveLocks[t][p] = { 1, 0.5f, 0, 0.5f };
            for (unsigned i = 0; i < kBlock; ++i)
            {
                processor->machineOut.left[t][i] = 0.25f * std::sin (0.013f * static_cast<float> (i * (t + 1)));
                processor->machineOut.right[t][i] = processor->machineOut.left[t][i];
            }
        }
    }

    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    std::unique_ptr<Processor::Graph> graph = std::make_unique<Processor::Graph>();
};

void BM_StagePushOneTrack (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Rig rig;
    const float seconds = static_cast<float> (kBlock / kRate);
    for (auto _ : state)
    {
        rig.processor->pushTrackStageParameters (*rig.graph, 3, seconds / 0.35f, seconds);
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}

void BM_ChainJobsEightTracks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Rig rig;
    auto& p = *rig.processor;
    p.renderPool->start (static_cast<std::uint32_t> (state.range (0)));
    p.renderPool->setParallel (state.range (0) > 1);
    p.pushStageParameters (*rig.graph, kBlock, -1);
    Processor::ChainJob job;
    job.processor = &p;
    job.frames = kBlock;
    job.graph = rig.graph.get();
    for (auto _ : state)
    {
        for (unsigned t = 0; t < 8; ++t)
        {
            auto& list = rig.graph->chainTrigs[t];
            list.trigs[0].offset = 0;
            list.trigs[1].offset = 256;
            list.count = 2;
        }
        job.backPass = false;
        p.renderPool->run (8, &Processor::chainTask, &job);
        job.backPass = true;
        p.renderPool->run (8, &Processor::chainTask, &job);
        benchmark::DoNotOptimize (p.trackOut.left[0]);
    }
    p.renderPool->start (1);
    kavrobench::reportDeadline (state, kBlock, kRate);
}
} // namespace

BENCHMARK (BM_StagePushOneTrack)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChainJobsEightTracks)->Arg (1)->Arg (4)->Unit (benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
