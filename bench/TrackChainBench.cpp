// One track chain with every stage switched in, a 256-frame stereo block at
// 48 kHz through the front and back halves, against the block's deadline.

#include "BenchSupport.h"
#include "fx/instrument/TrackChain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;

void BM_TrackChainBlock (benchmark::State& state)
{
    auto chain = std::make_unique<qv::instrument::TrackChain>();
    for (std::uint8_t s = 0; s < qv::instrument::kStages; ++s)
        chain->setBypassed (s, false);
    chain->prepare (kRate, kBlock);
    chain->settle (true);
    qv::instrument::MotionTrace trace;
    trace.watchers = 1;
    chain->trace = &trace;
    chain->clocked = true;

    // Fixed-seed noise, so the stages never fall asleep and two runs compare.
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    std::uint32_t seed = 12345u;
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        inR[i] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    }

    double position = 0.0;
    for (auto _ : state)
    {
        chain->setTransport (position, 120.0f, true, 4.0);
        std::fill (outL.begin(), outL.end(), 0.0f);
        std::fill (outR.begin(), outR.end(), 0.0f);
        chain->processFront (inL.data(), inR.data(), chain->backL.data(), chain->backR.data(), kBlock);
        chain->processBack (chain->backL.data(), chain->backR.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f,
                            1.0f);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        position += kBlock * 120.0 / (60.0 * kRate);
    }
    kavrobench::reportDeadline (state, static_cast<int> (kBlock), kRate);
}
BENCHMARK (BM_TrackChainBlock)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
