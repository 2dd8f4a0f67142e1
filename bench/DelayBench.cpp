// The delay stage per model: one 512-frame stereo block at 48 kHz through the
// delay slot (its tail pool and mix) with a busy loop, against the block's
// deadline.

#include "BenchSupport.h"
#include "fx/delay/Catalogue.h"
#include "fx/delay/Slot.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;

void BM_DelayModel (benchmark::State& state)
{
    using namespace qv::fx::delay;
    const auto model = static_cast<Model> (state.range (0));
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate, 5.0);
    slot->reset();
    Parameters p;
    p.model = model;
    for (unsigned k = 0; k < kKnobs; ++k)
        p.knobs[k] = knobDefault (model, k);
    p.knobs[0] = 0.5f;                         // full send, some dry
    p.knobs[1] = 0.4f + 8.5f / 26.0f * 0.6f;   // 1/8
    p.knobs[2] = 0.8f;                         // a long, busy tail
    p.knobs[3] = 0.5f;
    slot->setParameters (p);
    state.SetLabel (modelName (model));

    // Fixed-seed noise, so the engine never sleeps and two runs compare.
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    std::uint32_t seed = 4242u;
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = 0.5f * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
        seed = seed * 1664525u + 1013904223u;
        inR[i] = 0.5f * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    }
    for (int warm = 0; warm < 200; ++warm)
        slot->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock, nullptr, nullptr);
    for (auto _ : state)
    {
        slot->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock, nullptr, nullptr);
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, static_cast<int> (kBlock), kRate);
}

BENCHMARK (BM_DelayModel)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Arg (5)->Arg (6)->Arg (7)->Arg (10)->Arg (16);
} // namespace

BENCHMARK_MAIN();
