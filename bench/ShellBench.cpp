// One engine shell block of eight sounding tracks, 256 frames at 48 kHz: on a
// render pool of four participants and inline on the calling thread. Real
// machines (KICK, CIRCUIT, PULSE, SWAVE and four more) trig on every track in
// every block at fixed offsets, so two runs compare.

#include "BenchSupport.h"
#include "engine/RenderPool.h"
#include "engine/Shell.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr unsigned kBlock = 256;
constexpr std::uint16_t kMachines[8] = { 2801, 2001, 2007, 1004, 2003, 2004, 16, 2806 };

struct Band
{
    explicit Band (engine::RenderPool* pool)
        : shell (std::make_unique<engine::Shell>()), memory (16 * kBlock)
    {
        shell->setSampleRate ((float) kRate);
        shell->sharedPool = pool;
        for (unsigned t = 0; t < 8; ++t)
        {
            shell->tracks[t].setMachine (kMachines[t], 0);
            left[t] = memory.data() + 2 * t * kBlock;
            right[t] = left[t] + kBlock;
        }
        shell->setTransport (0.0, 120.0, 4.0, true);
    }

    void block (std::uint64_t b)
    {
        for (unsigned t = 0; t < 8; ++t)
        {
            engine::Sequencer::Pending p;
            p.track = t;
            p.velocity = 0.6f + 0.05f * (float) t;
            p.key = (int) ((b + t) % 16);
            p.time = shell->sequencer.now + (double) ((t * 31) % kBlock);
            shell->sequencer.pending.push_back (p);
        }
        shell->processTracks (left, right, kBlock);
    }

    std::unique_ptr<engine::Shell> shell;
    std::vector<float> memory;
    float* left[8] {};
    float* right[8] {};
};

void BM_ShellBlock (benchmark::State& state)
{
    engine::RenderPool pool;
    const auto participants = (std::uint32_t) state.range (0);
    pool.start (participants);
    Band band (participants > 1 ? &pool : nullptr);
    std::uint64_t b = 0;
    for (int i = 0; i < 32; ++i)
        band.block (b++);
    for (auto _ : state)
    {
        band.block (b++);
        benchmark::DoNotOptimize (band.memory.data());
    }
    kavrobench::reportDeadline (state, (int) kBlock, kRate);
}
BENCHMARK (BM_ShellBlock)->Arg (1)->Arg (4)->Unit (benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
