// One engine track rendering a simple saw voice per 256-frame block at 48 kHz,
// against the block's deadline, in the track's main render paths.

#include "BenchSupport.h"
#include "engine/Movement.h"
#include "engine/Track.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

const engine::ParamInfo g_infos[8] = {
    { .name = "CUTOFF", .unit = engine::ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f },
    { .name = "DECAY", .unit = engine::ParamUnit::Millis, .min = 10.0f, .max = 4000.0f },
    { .name = "K2" }, { .name = "K3" }, { .name = "K4" }, { .name = "K5" }, { .name = "K6" }, { .name = "K7" },
};

// A saw with an exponential decay; sustains, so held notes take parameter pushes.
struct SawVoice : engine::Machine
{
    const char* name() const override { return "SAW"; }
    const engine::ParamInfo* paramInfos() const override { return g_infos; }
    void setSampleRate (float rate) override { sampleRate = rate; }
    void trigger (const engine::Knobs8&, float velocity) override { start (velocity); }
    void triggerWide (const engine::Wide&, float velocity) override { start (velocity); }
    bool audible() const override { return level > 1e-5f; }
    void silence() override { level = 0.0f; }
    bool sustains() const override { return true; }
    bool audioRate (unsigned index) const override { return index == 0; }
    void setNote (std::uint8_t n) override { step = 440.0f * std::exp2 ((n - 69) / 12.0f) / sampleRate; }
    void render (float* left, float* right, unsigned frames) override
    {
        const float* mod = audioRateIn != nullptr && audioRateIn->present.test (0) ? audioRateIn->buffers[0] : nullptr;
        for (unsigned i = 0; i < frames; ++i)
        {
            phase += step * (mod != nullptr ? 1.0f + 0.1f * mod[i] : 1.0f);
            phase -= std::floor (phase);
            const float v = (2.0f * phase - 1.0f) * level;
            level *= 0.99995f;
            left[i] += v;
            right[i] += v;
        }
    }

    void start (float velocity)
    {
        level = 0.3f * velocity;
        phase = 0.0f;
    }

    float sampleRate = 48000.0f;
    float phase = 0.0f, step = 0.01f, level = 0.0f;
};

std::unique_ptr<engine::Machine> makeSaw (std::uint16_t, engine::Flavour)
{
    return std::make_unique<SawVoice>();
}

enum Scenario
{
    plain = 0,     // one voice at neutral velocity: rendered straight into the output
    chord = 1,     // four voices, soft: the velocity-tone path per slot
    speed = 2,     // one voice played a fifth up by resampling
    movements = 3, // slow LFOs on eight knobs and an audio-rate LFO on knob 0
};

void BM_TrackBlock (benchmark::State& state)
{
    const auto scenario = static_cast<Scenario> (state.range (0));
    auto track = std::make_unique<engine::Track>();
    auto store = std::make_unique<engine::movement::Store>();
    track->setSampleRate ((float) kRate);
    track->setMachineFrom (1, 0, &makeSaw);
    track->movements = store.get();
    track->index = 0;
    if (scenario == speed)
        track->pitch = 0;
    if (scenario == movements)
    {
        engine::movement::Movement lfo;
        lfo.active = 1;
        lfo.amount = 0.4f;
        lfo.length = 0;
        for (unsigned k = 1; k < 8; ++k)
            store->setLfo (0, 0, k, lfo);
        lfo.fast = 1;
        lfo.rate = 0.3f;
        store->setLfo (0, 0, 0, lfo);
    }

    std::array<float, kBlock> left {}, right {};
    double position = 0.0;
    const double beatsPerBlock = kBlock / kRate * 2.0; // 120 bpm
    long block = 0;
    for (auto _ : state)
    {
        track->setTransport (position, 120.0, 4.0, true);
        if (block % 64 == 0)
        {
            switch (scenario)
            {
                case chord:
                    for (int n : { 0, 4, 7, 11 })
                        track->triggerNote ((std::int16_t) (48 + n), 0.3f, 1.0f, 1.0f, n != 0);
                    break;
                case speed: track->triggerNote (67, 100.0f / 127.0f, 1.0f, 1.0f, false); break;
                default: track->triggerNote (60, 100.0f / 127.0f, 1.0f, 1.0f, false); break;
            }
            if (scenario == speed)
                track->base = 60;
        }
        left.fill (0.0f);
        right.fill (0.0f);
        track->render (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
        position += beatsPerBlock;
        ++block;
    }
    kavrobench::reportDeadline (state, kBlock, kRate);
}
BENCHMARK (BM_TrackBlock)->Arg (plain)->Arg (chord)->Arg (speed)->Arg (movements)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
