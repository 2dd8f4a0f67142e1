#pragma once

// The base of the struck percussion voices of the engine::nord family: a swept,
// morphing filtered-noise layer, a short pitched click layer, the strike latch
// that turns velocity and a bend knob into per-note depths, two short decaying
// envelopes (strike and bend) and the finishing stage (DC blocking, soft drive,
// limiting). A deriving voice supplies the tone body and calls these pieces from
// its trigger and render. Plain state and arithmetic: nothing allocates.

#include "engine/machines/compact/CompactVoice.h"

#include <array>
#include <cstdint>

namespace engine
{
namespace nord
{
// A zero-delay state-variable filter with its own rate.
struct Filter
{
    float sampleRate = 44100.0f;
    float g = 0.0f;
    float k = 1.4144272f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    // Corner limited to 0.45 of the rate, and 10 Hz when at or below 10 Hz.
    void tune (float corner, float damping) noexcept;
    void clear() noexcept { s1 = s2 = 0.0f; }
    // One step: low, band and high of x.
    void run (float x, float& low, float& band, float& high) noexcept;
};

// Decays from 1 to exactly 0 in finite time: level = max (level * pole - step, 0).
struct Decay
{
    float sampleRate = 44100.0f;
    float pole = 0.0f;
    float step = 0.0f;
    float level = 0.0f;

    void setTime (float ms) noexcept;
    float next() noexcept
    {
        const float l = level * pole - step;
        level = l > 0.0f ? l : 0.0f;
        return level;
    }
};

// A raised-cosine attack from where it was to 1, then an exponential decay.
struct Swell
{
    float sampleRate = 44100.0f;
    float decayPole = 0.0f;
    float level = 0.0f;
    float start = 0.0f;
    float attackStep = 1.0f;
    float progress = 1.0f; // 1: the attack is done

    // A fall of 60 dB in the given seconds.
    void setFall (float seconds) noexcept;
    float next() noexcept;
    bool attacking() const noexcept { return progress < 1.0f; }
};

// Filtered noise whose corner sweeps from endHz down (or up) to startHz and whose
// mode morphs from a resonant low-pass through band-passes to a four-pole
// high-pass.
struct NoiseLayer
{
    std::uint32_t rngA = 1;
    std::uint32_t rngB = 1; // the voices draw from this one
    float noiseScale = 1.0f;
    Filter filter1;
    Filter filter2;
    struct
    {
        float sampleRate = 44100.0f;
        float pole = 0.0f;
        float state = 0.0f;
    } smoother;
    Swell amp;
    Decay sweep;
    float sampleRate = 44100.0f;
    float startHz = 20.0f;
    float octaves = 0.0f;
    float q = 0.4f;
    float gain = 1.0f;
    float lastLevel = -1.0f;
    std::array<float, 9> weights {};

    void setSampleRate (float rate, std::uint32_t seed) noexcept;
    void configure (float newStartHz, float endHz, float newQ, float mode, float sweepMs) noexcept;
    float filtered (float x) noexcept;
    void resetState() noexcept;
    // The next draw of the voices' generator, in [-1, 1).
    float draw() noexcept;
};

// A short pitched click, one of four sounds (a filtered noise burst, one sine
// period, a chord of harmonics with high-passed noise, a downward chirp) or an
// equal-power step between neighbours. An interrupted click hands its last
// value to a tail that fades within 0.3 ms.
struct ClickLayer
{
    Filter filter;
    float sampleRate = 44100.0f;
    float step = 1.0f;
    float progress = 1.0f; // 1: finished
    float cycles = 1.0f;
    float sweep = 0.0f;
    float tone = 0.0f;
    std::array<float, 4> weights {};
    float tail = 0.0f;
    float tailPole = 0.0f;
    float last = 0.0f;

    void setSampleRate (float rate) noexcept;
    void configure (float position, float lengthMs, float pitchHz, float sweepSemitones, float newTone) noexcept;
    void trigger() noexcept;
    float next (float x) noexcept;
    void resetState() noexcept;
};

class Voice : public voice::CompactVoice
{
public:
    // What a deriving voice passes to the strike latch.
    struct StrikeShape
    {
        float base = 0.0f;       // the timbre position, 0..1
        float indexDepth = 0.0f;
        float decayFloor = 1.0f;
        float bendDown = 0.0f;   // semitones
        float bendUp = 0.0f;     // semitones
        float bendCentre = 0.5f; // bend knob position of no bend, 0..1
    };

    explicit Voice (std::uint32_t newSeed);

    void setSampleRate (float rate) override;
    void silence() override;

    void latchStrike (float velocity, float bend, const StrikeShape& shape) noexcept;
    void triggerCommon (float noiseAttackMs) noexcept;
    void resetCommon() noexcept;
    float finish (float body, float click) noexcept;

    struct Blocker
    {
        float pole = 0.999f;
        float in = 0.0f;
        float out = 0.0f;

        float process (float x) noexcept;
    };

    std::uint32_t seed;
    float sampleRate = 44100.0f;
    NoiseLayer noise;
    ClickLayer click;
    float drive = 1.0f;
    float level = 1.0f;
    Blocker dc1;
    Blocker dc2;
    Decay bendEnv;
    Decay strikeEnv;
    float noiseDirect = 0.0f;
    float clickLevel = 0.0f;
    float outputGain = 0.0f;
    float strikeVelocity = 0.0f;
    float strikeGain = 0.0f;
    float decayScale = 1.0f;
    float timbreBase = 0.0f;
    float strikeIndexDepth = 0.0f;
    float bendAmount = 0.0f; // semitones at the hit
};
} // namespace nord
} // namespace engine
