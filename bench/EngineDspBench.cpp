// Shared DSP helpers of the machines, one 256-frame block at 48 kHz each, against
// the block's deadline.

#include "BenchSupport.h"
#include "engine/dsp/FastLfo.h"
#include "engine/dsp/HalfBand.h"
#include "engine/dsp/PremiumFilter.h"
#include "engine/dsp/SoftClip.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::array<float, kBlock> noiseBlock()
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::array<float, kBlock> block {};
    for (auto& x : block)
        x = u (rng);
    return block;
}

// Up to 96 kHz, a soft clip there, back down: one voice's over-sampled stage.
void BM_HalfBandOverSampledClip (benchmark::State& state)
{
    const auto taps = static_cast<unsigned> (state.range (0));
    engine::deep::HalfBand up (taps), down (taps);
    const auto in = noiseBlock();
    std::array<float, kBlock> out {};
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            float first, second;
            up.interpolate (3.0f * in[static_cast<std::size_t> (n)], first, second);
            first = engine::softclip::transfer (engine::softclip::Curve::rational, first, 0.3f, 0.0f);
            second = engine::softclip::transfer (engine::softclip::Curve::rational, second, 0.3f, 0.0f);
            out[static_cast<std::size_t> (n)] = down.decimate (first, second);
        }
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_HalfBandOverSampledClip)->Arg (15)->Arg (31)->Arg (63)->Unit (benchmark::kMicrosecond);

// One tick and 256 samples, the cutoff moving every block so the ramps run.
void BM_PremiumFilterBlock (benchmark::State& state)
{
    engine::deep::PremiumFilter filter;
    filter.setSampleRate (static_cast<float> (kRate));
    filter.setMode (static_cast<engine::deep::FilterMode> (state.range (0)), true);
    const auto in = noiseBlock();
    std::array<float, kBlock> out {};
    engine::deep::PremiumFilter::Controls controls { 800.0f, 0.7f, 0.5f, 0.8f, 1.0f, 0.0f };
    int block = 0;
    for (auto _ : state)
    {
        controls.cutoff = (block++ & 1) != 0 ? 800.0f : 1200.0f;
        filter.tick (controls, kBlock);
        for (int n = 0; n < kBlock; ++n)
            out[static_cast<std::size_t> (n)] = filter.process (in[static_cast<std::size_t> (n)]);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_PremiumFilterBlock)->Arg (0)->Arg (3)->Unit (benchmark::kMicrosecond);

// One track parameter's audio-rate LFO (a track keeps one per wide parameter).
void BM_FastLfoRunnerBlock (benchmark::State& state)
{
    engine::fastlfo::Runner runner;
    engine::fastlfo::Setting setting;
    setting.on = true;
    setting.depth = 0.8f;
    setting.rate = static_cast<float> (state.range (0)) / 100.0f;
    setting.skew = 0.3f;
    std::array<float, kBlock> out {};
    double position = 0.0;
    for (auto _ : state)
    {
        runner.block (setting, kRate, position, 120.0, 4.0, true, 220.0f);
        for (int n = 0; n < kBlock; ++n)
            out[static_cast<std::size_t> (n)] = runner.next (0.0f, 1.0f);
        position += kBlock * 2.0 / kRate;
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_FastLfoRunnerBlock)->Arg (30)->Arg (75)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
