#pragma once

// The FILTER stage's family engine: one of eight filter machines with eight
// fast LFOs and a level-matched, click-free change of machine. This form keeps
// the settings, crossfade state and transport the chain and the parameter push
// write, and passes its input through until the filter families arrive.

#include <array>
#include <cstdint>

namespace qv::fx::filters
{
enum class Machine : std::uint8_t
{
    SLITHER = 0,
    TWIN = 1,
    CROSS = 2,
    CASCADE = 3,
    HOLLOW = 4,
    FORMANT = 5,
    PHASE = 6,
    SPIRAL = 7
};

// F1, F2, F3, F4, TENSION, DRIVE, ENV, MOTION, each 0..1.
using Parameters = std::array<float, 8>;
constexpr Parameters g_defaultParameters { 0.45f, 0.3f, 0.5f, 0.5f, 0.5f, 0.12f, 0.5f, 0.4f };

// One level-matched filter of the slot.
struct Levelled
{
    Machine machine = Machine::SLITHER;
    bool matching = false;
    float matchGain = 1.0f;

    void reset() noexcept
    {
        matching = false;
        matchGain = 1.0f;
    }
};

class Slot
{
public:
    // The musical time the slot's LFOs and motion follow.
    struct Transport
    {
        double rate = 48000.0;
        double position = 0.0;   // beats
        double barBeats = 4.0;   // bar length in beats
        float tempo = 120.0f;
        float noteHz = 261.63f;  // the note the dual filter plays
        bool playing = false;
    };

    void prepare (double rate) noexcept;
    // New knob values for all filters and, when the machine changed, a fade to it.
    void set (Machine machine, const Parameters& parameters, float cycleRate) noexcept;
    // One block; the outputs may be the inputs.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // A note restarts the eight fast LFOs at phase 0.
    void restartLfos() noexcept;

    std::array<Levelled, 3> filters {};
    std::array<float, 3> weight {};
    std::uint32_t current = 0;
    std::uint32_t delay = 0;
    std::uint32_t delayLength = 2880;  // 0.06 s
    float fade = 1.0f;
    float fadeStep = 0.001f;
    bool pending = false;
    Machine pendingMachine = Machine::SLITHER;
    Parameters latest = g_defaultParameters;
    float latestCycleRate = 0.0f;
    std::array<double, 8> lfoPhase {};
    Transport transport {};
};
} // namespace qv::fx::filters
