// The whole finish stage, one 256-frame stereo block at 48 kHz, against the
// block's deadline: at its default panel, at a busy setting (dynamics, colour,
// EQ, width and limiter on) and with every section at work.

#include "BenchSupport.h"
#include "fx/finish/FinishStage.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 64; // a cycle of distinct input blocks

using namespace qv::fx::finish;

Front frontOf (int setting)
{
    Front f = defaultFront();
    if (setting == 0)
        return f;
    f[6] = 0.6f;  // COMP, GLUE
    f[1] = 0.6f;  // DRIVE
    f[2] = 0.5f;  // TYPE between DESK and IRON
    f[3] = 0.8f;  // EQ GAIN
    f[24] = 0.8f; // WIDTH
    f[13] = 0.5f; // LIMIT
    if (setting == 1)
        return f;
    f[0] = 0.3f;  // HPF
    f[30] = 1.0f; // 24 dB
    f[16] = 0.4f; // IN
    f[17] = 0.5f; // AUTO
    f[20] = 0.7f; // UPWARD
    f[14] = 0.7f; // TRANS
    f[15] = 0.7f; // SUSTN
    f[25] = 0.3f; // MONO
    f[26] = 0.3f; // EQ2
    f[40] = 0.7f; // EQ3
    f[48] = 0.4f; // EQ1 SAT
    f[52] = 0.5f; // EQ3 SAT
    f[53] = 2.0f; // EQ3 on the side
    f[33] = 0.4f; // DUCK DEPTH
    return f;
}

void BM_FinishStage (benchmark::State& state)
{
    const auto setting = static_cast<int> (state.range (0));
    auto stage = std::make_unique<FinishStage>();
    stage->prepare (kRate);
    Parameters p = engineOf (frontOf (setting));
    p.tempo = 120.0f;
    stage->setParameters (p);
    stage->metering = true;
    stage->ducker.setTransport (0.0, 120.0f, true);

    // Fixed-seed noise at a level that keeps every section working.
    auto in = std::make_unique<std::array<float, kBlock * kBlocks * 2>>();
    std::uint32_t seed = 2024u;
    for (auto& v : *in)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.6f * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    }
    std::array<float, kBlock> outL {}, outR {};

    // Settle the glides first.
    for (int b = 0; b < 200; ++b)
    {
        const float* l = in->data() + (b % kBlocks) * kBlock * 2;
        stage->process (l, l + kBlock, outL.data(), outR.data(), kBlock);
    }

    int b = 0;
    for (auto _ : state)
    {
        const float* l = in->data() + b * kBlock * 2;
        stage->setParameters (p); // the block path hands it over every block
        stage->process (l, l + kBlock, outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        b = (b + 1) % kBlocks;
    }
    static const char* const names[] = { "default panel", "busy", "every section" };
    state.SetLabel (names[setting]);
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_FinishStage)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
