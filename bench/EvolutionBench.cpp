// Evolution: the global pass on the worker (against one bar at 120 BPM) and the
// audio thread's share at a bar line, filling the job and taking a result over
// (against one 256-frame block at 48 kHz).

#include "BenchSupport.h"
#include "engine/evolution/Driver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBarFrames = 96000; // 4 beats at 120 BPM

engine::Step trig (int velocity)
{
    engine::Step s;
    s.trig = 1;
    s.velocity = (std::uint8_t) velocity;
    return s;
}

class BenchTracks final : public engine::evolution::Tracks
{
public:
    std::array<engine::evolution::Pattern, 8> patterns {};
    std::array<bool, 8> on {};

    BenchTracks()
    {
        for (unsigned t = 0; t < 8; ++t)
        {
            patterns[t].write (t % 4, trig (115));
            patterns[t].write ((t + 6) % 16, trig (80));
            patterns[t].write ((t + 11) % 16, trig (95));
        }
    }
    engine::evolution::Pattern& evolution (unsigned t) override { return patterns[t]; }
    const engine::evolution::Pattern& evolution (unsigned t) const override { return patterns[t]; }
    bool evolving (unsigned t) const override { return on[t]; }
    void setEvolving (unsigned t, bool e) override { on[t] = e; }
    bool silenced (unsigned) const override { return false; }
    void syncEvolutionDna (unsigned) override {}
    const engine::Step& step (unsigned t, unsigned i) const override { return patterns[t].dna[i]; }
    void setStep (unsigned, unsigned, const engine::Step&) override {}
    void writeThrough (unsigned, unsigned) override {}
    std::uint16_t firstMachineKind() const override { return 7; }
    std::uint64_t patternId() const override { return 99; }
};

void BM_EvolutionGlobalPass (benchmark::State& state)
{
    const auto tracks = std::make_unique<BenchTracks>();
    auto patterns = std::make_unique<engine::evolution::Patterns>();
    engine::evolution::GlobalState s;
    s.evolve = 1.0f;
    s.mutate = static_cast<float> (state.range (0)) / 100.0f;
    s.pitch = 0.5f;
    engine::evolution::Memory memory;
    std::uint64_t epoch = 0;
    for (auto _ : state)
    {
        *patterns = tracks->patterns;
        engine::evolution::Context ctx;
        ctx.epoch = ++epoch;
        benchmark::DoNotOptimize (engine::evolution::evolveGlobal (*patterns, s, ctx, memory));
    }
    kavrobench::reportDeadline (state, kBarFrames, kRate);
}
BENCHMARK (BM_EvolutionGlobalPass)->Arg (25)->Arg (100)->Unit (benchmark::kMillisecond);

// The epoch bar's update: eight baseline syncs and pattern copies into the job.
void BM_EvolutionFillAtBarLine (benchmark::State& state)
{
    const auto tracks = std::make_unique<BenchTracks>();
    engine::evolution::Driver driver;
    driver.evolveOnWorker = 1;
    driver.evolutionState.evolve = 1.0f;
    for (auto _ : state)
    {
        driver.jobState = engine::evolution::jobIdle;
        driver.lastBarValid = 0;
        driver.updateEvolution (*tracks, 3, 120.0f, true);
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_EvolutionFillAtBarLine)->Unit (benchmark::kMicrosecond);

// The next bar line's update: eight adoptions of a finished pass.
void BM_EvolutionTakeOver (benchmark::State& state)
{
    const auto tracks = std::make_unique<BenchTracks>();
    engine::evolution::Driver driver;
    driver.evolutionState.evolve = 1.0f;
    driver.evolutionState.mutate = 1.0f;
    for (std::uint64_t bar = 0; bar <= 3; ++bar)
        driver.updateEvolution (*tracks, bar, 120.0f, true); // the pass runs inline at bar 3
    for (auto _ : state)
    {
        driver.jobState = engine::evolution::jobDone;
        driver.updateEvolution (*tracks, 4, 120.0f, true);
        benchmark::ClobberMemory();
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_EvolutionTakeOver)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
