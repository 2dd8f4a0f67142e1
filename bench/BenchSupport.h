#pragma once

#include <benchmark/benchmark.h>

namespace kavrobench
{
// Adds "deadline_%": the share of one block's real-time deadline that one
// iteration took (100 means exactly the block's length of audio).
inline void reportDeadline (benchmark::State& state, int frames, double sampleRate)
{
    const double deadlineSeconds = frames / sampleRate;
    state.counters["deadline_%"] = benchmark::Counter (static_cast<double> (state.iterations()) * deadlineSeconds / 100.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace kavrobench
