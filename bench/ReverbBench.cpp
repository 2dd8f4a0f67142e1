// The reverb stage per algorithmic model: one 512-frame stereo block at
// 48 kHz through the reverb slot (its tail pool, send-cut filter and mix)
// with a busy network, against the block's deadline; and the same with the
// flagship pages at work (a B engine in parallel, modulation, wobble, width,
// tilt and duck).

#include "BenchSupport.h"
#include "fx/reverb/Catalogue.h"
#include "fx/reverb/Slot.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace qv::fx::reverb;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;

Parameters busy (Model model)
{
    Parameters p;
    p.model = model;
    for (unsigned k = 0; k < 16; ++k)
        p.knobs[k] = knobDefault (model, k);
    p.knobs[0] = 0.5f;  // full send, some dry
    p.knobs[2] = 0.8f;  // a long tail
    p.lowCut = 0.2f;
    return p;
}

void runBlocks (benchmark::State& state, Slot& slot, Model model)
{
    state.SetLabel (modelName (model));
    // Fixed-seed noise, so the engines never idle and two runs compare.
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
        slot.run (inL.data(), inR.data(), nullptr, nullptr, nullptr, nullptr, outL.data(), outR.data(), kBlock);
    for (auto _ : state)
    {
        slot.run (inL.data(), inR.data(), nullptr, nullptr, nullptr, nullptr, outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, static_cast<int> (kBlock), kRate);
}

void BM_ReverbModel (benchmark::State& state)
{
    const auto model = static_cast<Model> (state.range (0));
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate);
    slot->reset();
    slot->setParameters (busy (model), true);
    runBlocks (state, *slot, model);
}

void BM_ReverbFlagship (benchmark::State& state)
{
    const auto model = static_cast<Model> (state.range (0));
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate);
    slot->offerB (Slot::makeB (kRate));
    slot->reset();
    auto p = busy (model);
    auto& v = p.flagship.values;
    v[flagship::B_ENGINE] = bEngineKnob (true, Model::VELVET);
    for (unsigned k = 0; k < 16; ++k)
        v[flagship::B_KNOBS + k] = knobDefault (Model::VELVET, k);
    v[flagship::B_KNOBS] = 1.0f / 3.0f;
    v[flagship::WOBBLE] = 0.4f;
    v[flagship::MOD_SIZE] = 0.7f;
    v[flagship::WIDTH] = 0.7f;
    v[flagship::TILT] = 0.6f;
    v[flagship::DUCK] = 0.5f;
    slot->setParameters (p, true);
    runBlocks (state, *slot, model);
}

BENCHMARK (BM_ReverbModel)->Arg (0)->Arg (1)->Arg (2)->Arg (4)->Arg (5)->Arg (6)->Arg (7);
BENCHMARK (BM_ReverbFlagship)->Arg (1)->Arg (7);
} // namespace
BENCHMARK_MAIN();
