// The finish stage's heaviest modules, one 256-frame stereo block at 48 kHz
// each, against the block's deadline: the compressor (per model), the colour
// stage (two and four times oversampled) and the limiter.

#include "BenchSupport.h"
#include "fx/finish/Color.h"
#include "fx/finish/Dynamics.h"
#include "fx/finish/Limiter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// A fixed-seed stereo block of noise at a level that keeps every module busy.
struct Block
{
    std::array<float, kBlock> left {}, right {};

    Block()
    {
        std::uint32_t state = 2024u;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return 0.7f * (static_cast<float> (state >> 8) / 8388608.0f - 1.0f);
        };
        for (int i = 0; i < kBlock; ++i)
        {
            left[static_cast<std::size_t> (i)] = next();
            right[static_cast<std::size_t> (i)] = next();
        }
    }
};

void BM_FinishDynamics (benchmark::State& state)
{
    using namespace qv::fx::finish;
    const auto model = static_cast<DynamicsModel> (state.range (0));
    Dynamics dynamics;
    dynamics.prepare (kRate);
    dynamics.setModel (model);
    DynamicsControls controls;
    controls.amount = 0.7f;
    controls.character = 0.6f;
    const Block in;
    Block out;
    for (auto _ : state)
    {
        dynamics.setControls (controls); // the finish stage sets them every block
        for (int i = 0; i < kBlock; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            float l = in.left[k], r = in.right[k];
            dynamics.tick (l, r, l, r);
            out.left[k] = l;
            out.right[k] = r;
        }
        benchmark::DoNotOptimize (out.left.data());
    }
    state.SetLabel (std::string (nameOf (model)));
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_FinishDynamics)->DenseRange (0, 7)->Unit (benchmark::kMicrosecond);

void BM_FinishColor (benchmark::State& state)
{
    using namespace qv::fx::finish;
    const auto model = static_cast<ColorModel> (state.range (0));
    const float drive = state.range (1) != 0 ? 0.8f : 0.3f; // four or two times oversampled
    Color color;
    color.prepare (kRate);
    color.setModel (model);
    ColorControls controls;
    controls.drive = drive;
    controls.bias = 0.3f;
    controls.tone = 0.2f;
    color.setControls (controls);
    color.reset();
    const Block in;
    Block out;
    for (auto _ : state)
    {
        color.setControls (controls);
        for (int i = 0; i < kBlock; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            float l = in.left[k], r = in.right[k];
            color.tick (l, r);
            out.left[k] = l;
            out.right[k] = r;
        }
        benchmark::DoNotOptimize (out.left.data());
    }
    state.SetLabel (std::string (nameOf (model)) + (state.range (1) != 0 ? " 4x" : " 2x"));
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_FinishColor)
    ->ArgsProduct ({ { 0, 1, 2, 6, 7 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

void BM_FinishLimiter (benchmark::State& state)
{
    using namespace qv::fx::finish;
    Limiter limiter;
    limiter.setAmount (1.0f);
    limiter.prepare (kRate);
    const Block in;
    Block out;
    for (auto _ : state)
    {
        limiter.setAmount (1.0f);
        for (int i = 0; i < kBlock; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            float l = in.left[k], r = in.right[k];
            limiter.tick (l, r);
            out.left[k] = l;
            out.right[k] = r;
        }
        benchmark::DoNotOptimize (out.left.data());
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_FinishLimiter)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
