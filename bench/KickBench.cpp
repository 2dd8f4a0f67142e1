// The KICK: one retrigger and one 512-frame block at 48 kHz per iteration,
// for the own-voice models, an engine slot (with the drain of the slot it
// takes over) and the MONO engine, against the block's deadline.

#include "BenchSupport.h"
#include "engine/machines/drums/Kick.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// MODEL bytes: CIRCUIT, PUNCH, MODAL, FM, ADDITV, HYBRID, VOD, PI, MONO.
void BM_KickRetriggerBlock (benchmark::State& state)
{
    engine::kick::Kick kick;
    kick.setSampleRate ((float) kRate);
    engine::Wide wide = kick.wideDefaults();
    wide[0] = (std::uint8_t) state.range (0);
    wide[20] = 40; // a tail, so the amplitude shape and the attack-only path run
    std::vector<float> left (kBlock), right (kBlock);
    for (auto _ : state)
    {
        kick.triggerWide (wide, 0.9f);
        kick.render (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_KickRetriggerBlock)->ArgName ("model")->Arg (7)->Arg (20)->Arg (34)->Arg (48)->Arg (62)->Arg (76)->Arg (90)->Arg (104)->Arg (120)->Unit (benchmark::kMicrosecond);

// MONO retriggered with a different PITCH every time, so that the body's peak
// is measured anew at every hit.
void BM_KickMonoMovingRetriggerBlock (benchmark::State& state)
{
    engine::kick::Kick kick;
    kick.setSampleRate ((float) kRate);
    engine::Wide wide = kick.wideDefaults();
    wide[0] = 120;
    std::vector<float> left (kBlock), right (kBlock);
    std::uint8_t pitch = 0;
    for (auto _ : state)
    {
        wide[1] = pitch++ & 127;
        kick.triggerWide (wide, 0.9f);
        kick.render (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_KickMonoMovingRetriggerBlock)->Unit (benchmark::kMicrosecond);

// A block of a sounding kick without a new trigger.
void BM_KickSustainBlock (benchmark::State& state)
{
    engine::kick::Kick kick;
    kick.setSampleRate ((float) kRate);
    engine::Wide wide = kick.wideDefaults();
    wide[0] = (std::uint8_t) state.range (0);
    wide[3] = 127; // the longest LENGTH
    std::vector<float> left (kBlock), right (kBlock);
    int blocks = 0;
    for (auto _ : state)
    {
        if (blocks++ % 150 == 0)
            kick.triggerWide (wide, 0.9f);
        kick.render (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_KickSustainBlock)->ArgName ("model")->Arg (20)->Arg (34)->Arg (76)->Arg (120)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
