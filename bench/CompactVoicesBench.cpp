// Each compact voice rendering one 512-frame block at 48 kHz, against the
// block's deadline. The voice is triggered with its defaults and retriggered
// every 16 blocks (about 170 ms), so the figure includes the trigger's share and
// the voice always sounds. The sustaining synth voices hold their note between
// the triggers; FM+ runs its operators at twice the rate inside the block.

#include "BenchSupport.h"
#include "engine/Machine.h"
#include "engine/MachineFactory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocksPerHit = 16;

// range (1): a knob to set (0..7, or -1 for none); range (2): its value.
void BM_CompactVoice (benchmark::State& state)
{
    const auto id = static_cast<std::uint16_t> (state.range (0));
    std::unique_ptr<engine::Machine> machine = engine::createMachine (id, 0);
    machine->setSampleRate ((float) kRate);
    engine::Knobs8 knobs = machine->defaults();
    std::string label = machine->name();
    if (state.range (1) >= 0)
    {
        const auto knob = static_cast<unsigned> (state.range (1));
        knobs[knob] = static_cast<std::uint8_t> (state.range (2));
        label += std::string (" ") + machine->paramInfos()[knob].name + " " + std::to_string (state.range (2));
    }
    state.SetLabel (label);

    std::vector<float> left (kBlock, 0.0f), right (kBlock, 0.0f);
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
    ->Args ({ 2001, -1, 0 })
    ->Args ({ 2003, -1, 0 })
    ->Args ({ 2004, -1, 0 })
    ->Args ({ 2006, -1, 0 })
    ->Args ({ 2007, -1, 0 })
    ->Args ({ 2008, -1, 0 })
    ->Args ({ 16, -1, 0 })
    ->Args ({ 28, -1, 0 })
    ->Args ({ 19, -1, 0 })
    ->Args ({ 24, -1, 0 })
    ->Unit (benchmark::kMicrosecond);

// GND-SW, GND-PU, EFM-SD, EFM-XT, EFM-HH, P-I-BD, P-I-SD, P-I-MT, SWAVE,
// SWAVE-ENS (9 voices, then all 12), FM+, DPRO-DDRW, DPRO-DENS, PX-FM
BENCHMARK (BM_CompactVoice)
    ->Args ({ 4, -1, 0 })
    ->Args ({ 5, -1, 0 })
    ->Args ({ 33, -1, 0 })
    ->Args ({ 34, -1, 0 })
    ->Args ({ 38, -1, 0 })
    ->Args ({ 64, -1, 0 })
    ->Args ({ 65, -1, 0 })
    ->Args ({ 66, -1, 0 })
    ->Args ({ 1004, -1, 0 })
    ->Args ({ 1014, -1, 0 })
    ->Args ({ 1014, 6, 127 })
    ->Args ({ 1008, -1, 0 })
    ->Args ({ 1032, -1, 0 })
    ->Args ({ 1033, -1, 0 })
    ->Args ({ 2203, -1, 0 })
    ->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
