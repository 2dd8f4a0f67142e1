// The sequencer's block for eight busy tracks, per 256-frame block at 48 kHz:
// three steps in four a trig, two tracks at double speed, every trig a ratchet
// of up to eight hits with falls and tails, chance, play and skip conditions,
// locks with their releases, ties. "Flow" adds flow on two tracks, gravity and
// energy rolls; "Live" adds a live trig and a live ratchet every block. Only
// the sequencer runs: the callbacks count the delivered events.

#include "BenchSupport.h"
#include "engine/Sequencer.h"
#include "engine/Shell.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::unique_ptr<engine::Shell> busyShell (bool flow)
{
    auto shell = std::make_unique<engine::Shell>();
    shell->setSampleRate ((float) kRate);
    auto& seq = shell->sequencer;
    seq.setTempo (128.0f);
    seq.patternId = 0x5EED;
    for (unsigned t = 0; t < 8; ++t)
    {
        auto& track = shell->tracks[t];
        track.speed = t < 2 ? 0 : (t == 6 ? 7 : 1); // two tracks at double speed, one at 3/2
        for (unsigned s = 0; s < 16; ++s)
        {
            auto& st = track.steps[s];
            st.trig = (s + t) % 4 != 3;
            st.velocity = (std::uint8_t) (70 + 3 * s);
            st.micro = (std::int8_t) ((int) (s * 11 + t * 3) % 48 - 24);
            st.ratchet = (std::uint8_t) (1 + (s * 3 + t) % 8);
            st.rspan = (std::uint8_t) (1 + s % 2);
            st.rfall = 80;
            st.rcurve = (std::uint8_t) (s % 3);
            st.rspace = (std::int8_t) (s * 13 % 64 - 32);
            switch (s % 4)
            {
                case 1: st.cond = { engine::condition::chance, 60, 4, 4 }; break;
                case 2: st.cond = { engine::condition::play, 50, 2, 1 }; break;
                case 3: st.cond = { engine::condition::skip, 50, 3, 2 }; break;
                default: break;
            }
            if (s % 3 == 0)
            {
                st.rtail = { engine::condition::chance, 50, 4, 4 };
                st.rfrom = 3;
            }
            st.locks[(s + t) % 16] = (std::int16_t) (s * 8);
            if (s == 14)
                st.len = engine::notelength::kTie;
        }
        if (flow)
        {
            seq.energy[t] = t % 2 == 0 ? 0.7f : -0.4f;
            track.energySequencer.roll = 0.8f;
            if (t == 1 || t == 5)
            {
                track.flowKnobs = { 0, 1, 2, 3 };
                track.params[0] = track.params[1] = track.params[2] = track.params[3] = 100;
            }
        }
    }
    if (flow)
        seq.gravity.on = 1;
    seq.start();
    return shell;
}

void run (benchmark::State& state, bool flow, bool live)
{
    auto shell = busyShell (flow);
    auto& seq = shell->sequencer;
    std::uint64_t events = 0;
    auto onNote = [&events] (std::uint32_t, float, std::uint32_t, const engine::Sequencer::Locks&, std::uint32_t, std::int8_t,
                             float, float) { ++events; };
    auto onRelease = [&events] (std::uint32_t, std::uint32_t) { ++events; };
    for (int i = 0; i < 200; ++i) // fill the queue's steady state
        seq.process (kBlock, shell->trackList, onNote, onRelease);
    events = 0;
    for (auto _ : state)
    {
        if (live)
        {
            seq.liveTrig (3, 0.9f, 17, 2, true);
            seq.liveRatchet (4, 0.8f, 40, 0, 6, 12, 70, 1, 0.0f);
        }
        seq.process (kBlock, shell->trackList, onNote, onRelease);
        benchmark::DoNotOptimize (events);
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
    state.counters["events_per_block"] = static_cast<double> (events) / static_cast<double> (state.iterations());
}

void BM_SequencerBusy (benchmark::State& state) { run (state, false, false); }
void BM_SequencerBusyFlow (benchmark::State& state) { run (state, true, false); }
void BM_SequencerBusyLive (benchmark::State& state) { run (state, true, true); }

BENCHMARK (BM_SequencerBusy)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SequencerBusyFlow)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SequencerBusyLive)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
