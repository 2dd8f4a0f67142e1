// Each compact drum voice rendering one 512-frame block at 48 kHz, against the
// block's deadline. The voice is triggered with its defaults and retriggered
// every 16 blocks (about 170 ms), so the figure includes the trigger's share and
// the voice always sounds.

#include "BenchSupport.h"
#include "engine/Machine.h"
#include "engine/MachineFactory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocksPerHit = 16;

void BM_CompactVoice (benchmark::State& state)
{
    const auto id = static_cast<std::uint16_t> (state.range (0));
    std::unique_ptr<engine::Machine> machine = engine::createMachine (id, 0);
    machine->setSampleRate ((float) kRate);
    state.SetLabel (machine->name());

    std::vector<float> left (kBlock, 0.0f), right (kBlock, 0.0f);
    const engine::Knobs8 knobs = machine->defaults();
    int block = 0;
    for (auto _ : state)
    {
        if (block++ % kBlocksPerHit == 0)
            machine->trigger (knobs, 0.9f);
        machine->render (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}

// CIRCUIT, METAL, FM, MODAL, PULSE, MEMBRANE, VOD-BD, VOD-B2, VOD-CP, VOD-CY
BENCHMARK (BM_CompactVoice)
    ->Arg (2001)
    ->Arg (2003)
    ->Arg (2004)
    ->Arg (2006)
    ->Arg (2007)
    ->Arg (2008)
    ->Arg (16)
    ->Arg (28)
    ->Arg (19)
    ->Arg (24)
    ->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
