#pragma once

// The FILTER stage's family engine: one of eight filter machines with eight
// fast LFOs and a level-matched, click-free change of machine. The slot keeps
// a pool of three voices; a change of machine crossfades over 60 ms from the
// sounding voice to a freshly reset one. Until the filter families arrive a
// voice passes its input through at its share of the crossfade.

#include <array>
#include <atomic>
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
constexpr unsigned kDrive = 5;

struct Family
{
    // The level trim of a machine: 10^(dB / 20) with 9.0, 12.3, 3.1, 8.3,
    // -1.3, 6.4, 1.0, 3.0 dB for machines 0 to 7 (the last above).
    static float levelTrim (Machine m) noexcept;
};

// One filter core: its machine, current and target settings and motion step.
struct Core
{
    Machine machine = Machine::SLITHER;
    Parameters current = g_defaultParameters;
    Parameters target = g_defaultParameters;
    bool set = false;
    double rate = 48000.0;
    double motionStep = 0.0;     // cycles per frame
    float trim = 1.0f;
    float memory[4] {};          // filter memories of the family engine
    float slitherState[4] {};    // the SLITHER engine's state
};

// One level-matched voice: two cores running the same machine, the second an
// undriven twin of the first.
struct Levelled
{
    std::array<Core, 2> cores {};
    float follower = 0.1f;
    float levelGain = 1.0f;
    std::uint32_t age = 0;
    double modulation = 0.0;

    // Returns the voice to silence; machine, settings and trims stay.
    void reset() noexcept;
    // Both cores' machine and level trim.
    void setMachine (Machine m) noexcept;
    // The settings, the second core without drive; the current ones only on a core's first.
    void give (const Parameters& p, float cycleRate) noexcept;
    Machine machine() const noexcept { return cores[0].machine; }
};

// The state of one knob's fast LFO as the slot's processing last left it;
// written by the audio thread, read by views.
struct KnobLfo
{
    std::atomic<bool> running { false };
    std::atomic<float> depth { 0.0f };
    std::atomic<float> output { 0.0f };
    std::atomic<float> phase { 0.0f };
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
    // Returns every voice to silence and ends a running crossfade.
    void clear() noexcept;
    // New knob values for all voices and, when the machine changed, a fade to it.
    void set (Machine machine, const Parameters& parameters, float cycleRate) noexcept;
    // One block; the outputs may be the inputs.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;
    // A note restarts the eight fast LFOs at phase 0.
    void restartLfos() noexcept;

    std::array<Levelled, 3> voices {};
    std::array<float, 3> gains { 1.0f, 0.0f, 0.0f };
    std::uint32_t active = 0;
    std::uint32_t fadeLeft = 0;
    std::uint32_t fadeLength = 2880;  // 0.06 s
    float progress = 1.0f;
    std::uint8_t switchPending = 0;
    Machine pendingMachine = Machine::SLITHER;
    Parameters pending = g_defaultParameters;
    float rate = 0.0f;                // motion cycles per second
    std::array<double, 8> lfoPhase {};
    std::array<KnobLfo, 8> knobLfos {};
    Transport transport {};
};
} // namespace qv::fx::filters
