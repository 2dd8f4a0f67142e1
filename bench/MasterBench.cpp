// The whole master chain on one 256-frame stereo block at 48 kHz, against the
// block's deadline: with the default settings (only the PUNCH limiter works),
// with a busy setting in each limiter mode (boosted EQ bands and a low cut, the
// compressor with its side-chain filter, width with mono bass and the
// decorrelated path, the eight-times oversampled clipper), and during a limiter
// mode switch, when both limiters run.

#include "BenchSupport.h"
#include "fx/master/Chain.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// A fixed-seed stereo block of loud noise that keeps every stage busy.
struct Block
{
    std::array<float, kBlock> left {}, right {};

    Block()
    {
        std::uint32_t state = 2024u;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return 1.2f * (static_cast<float> (state >> 8) / 8388608.0f - 1.0f);
        };
        for (int i = 0; i < kBlock; ++i)
        {
            left[static_cast<std::size_t> (i)] = next();
            right[static_cast<std::size_t> (i)] = next();
        }
    }
};

qv::fx::master::Settings busy (qv::fx::master::LimitMode mode)
{
    using namespace qv::fx::master;
    Settings s = defaults();
    s.eq.bands[0].on = true;
    s.eq.bands[1].gain = 3.0f;
    s.eq.bands[3].gain = -4.0f;
    s.eq.bands[4].gain = 2.0f;
    s.eq.bands[5].gain = 2.0f;
    s.eq.bands[7].gain = 1.5f;
    s.comp.on = true;
    s.comp.ratio = 4.0f;
    s.comp.sidechainHz = 120.0f;
    s.imageWidth = 1.6f;
    s.imageMonoHz = 120.0f;
    s.clip.on = true;
    s.clip.driveDb = 4.0f;
    s.limit.mode = mode;
    return s;
}

void runChain (benchmark::State& state, const qv::fx::master::Settings& settings, bool switching)
{
    using namespace qv::fx::master;
    auto chain = std::make_unique<Chain>();
    chain->prepare (kRate, kBlock);
    chain->set (settings);
    chain->reset();
    chain->scopeOn = true;
    Settings other = settings;
    other.limit.mode = settings.limit.mode == LimitMode::Punch ? LimitMode::Classic : LimitMode::Punch;

    const Block in;
    Block work;
    bool flipped = false;
    for (auto _ : state)
    {
        // A switch takes 120 ms; starting one whenever the last has ended keeps
        // both limiters running on nearly every block.
        if (switching && chain->limitMode == chain->limitNext)
        {
            flipped = ! flipped;
            chain->set (flipped ? other : settings);
        }
        else
        {
            chain->set (flipped ? other : settings); // the master section sets it every block
        }
        work = in;
        chain->process (work.left.data(), work.right.data(), kBlock);
        benchmark::DoNotOptimize (work.left.data());
    }
    chain->meters.drain();
    kavrobench::reportDeadline (state, kBlock, kRate);
}

void BM_MasterChainDefaults (benchmark::State& state) { runChain (state, qv::fx::master::defaults(), false); }
BENCHMARK (BM_MasterChainDefaults)->Unit (benchmark::kMicrosecond);

void BM_MasterChainBusyPunch (benchmark::State& state) { runChain (state, busy (qv::fx::master::LimitMode::Punch), false); }
BENCHMARK (BM_MasterChainBusyPunch)->Unit (benchmark::kMicrosecond);

void BM_MasterChainBusyClassic (benchmark::State& state) { runChain (state, busy (qv::fx::master::LimitMode::Classic), false); }
BENCHMARK (BM_MasterChainBusyClassic)->Unit (benchmark::kMicrosecond);

void BM_MasterChainBusySwitching (benchmark::State& state) { runChain (state, busy (qv::fx::master::LimitMode::Punch), true); }
BENCHMARK (BM_MasterChainBusySwitching)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
