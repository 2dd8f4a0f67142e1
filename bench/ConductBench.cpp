// Conducting on the audio thread: the bar line at which all eight tracks start
// a pass (the director plans the bar, every track runs its conduct pass),
// against one 256-frame block at 48 kHz. Also the gesture service on the
// pattern worker when its input did not change (gathering and hashing), and
// the part of it that holds the graph lock (copying the tracks' input),
// against the same block because the audio thread may wait for that lock.

#include "BenchSupport.h"
#include "engine/Gesture.h"
#include "engine/Shell.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::unique_ptr<engine::Shell> conductedShell()
{
    auto shell = std::make_unique<engine::Shell>();
    for (unsigned t = 0; t < 8; ++t)
    {
        auto& tr = shell->tracks[t];
        for (unsigned s = t % 4; s < 16; s += 3 + t % 3)
        {
            tr.steps[s].trig = 1;
            tr.steps[s].velocity = (std::uint8_t) (70 + 7 * t);
        }
        tr.conductDepth = 0.3f + 0.08f * (float) t;
    }
    shell->sequencer.patternId = 0xC0DE;
    shell->sequencer.director.live.autoSteer = 1;
    shell->sequencer.director.live.y = 0.7f;
    shell->sequencer.director.live.moves = 2;
    return shell;
}

void BM_ConductBarLine (benchmark::State& state)
{
    auto shell = conductedShell();
    auto& seq = shell->sequencer;
    std::array<std::uint8_t, 8> starts {};
    starts.fill (1);
    std::uint64_t bar = 0;
    for (auto _ : state)
    {
        seq.conductTick (bar * engine::Sequencer::kTicksPerBar, shell->trackList, nullptr, starts);
        ++bar;
        benchmark::DoNotOptimize (shell->tracks[0].conductMask);
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_ConductBarLine)->Unit (benchmark::kMicrosecond);

void BM_GestureServiceUnchanged (benchmark::State& state)
{
    auto shell = conductedShell();
    shell->sequencer.gestures.layers[0].state = 1;
    shell->serviceGesture (nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize (shell->serviceGesture (nullptr));
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_GestureServiceUnchanged)->Unit (benchmark::kMicrosecond);

void BM_GestureInputUnderLock (benchmark::State& state)
{
    auto shell = conductedShell();
    auto input = std::make_unique<engine::gesture::Input>();
    for (auto _ : state)
    {
        shell->fillGestureInput (*input);
        benchmark::DoNotOptimize (input->tracks[7].steps[15].trig);
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_GestureInputUnderLock)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
