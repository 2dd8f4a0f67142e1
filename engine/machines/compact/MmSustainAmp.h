#pragma once

// What the sustaining synth voices of the engine::mm family (SWAVE, DPRO, FM+)
// share: the attack-decay-sustain-release envelope, the 8 ms knob smoother, the
// pitch rule that turns note, tuning table, track cents and TUNE into hertz, the
// audio-rate modulation lookup, and the clamp-then-DC-block output stage. Plain
// state and arithmetic: nothing here allocates or locks.

#include "engine/Machine.h"
#include "engine/core_tuning.h"

#include <cmath>
#include <cstdint>

namespace engine
{
namespace mm
{
// An attack-decay-sustain-release envelope. A trigger climbs from the present
// level; the release falls by 20 dB in its time and then reaches 0 exactly.
struct SustainAmp
{
    enum Stage : std::uint32_t
    {
        Idle = 0,
        Attack = 1,
        Decay = 2,
        Sustain = 3,
        Release = 4
    };

    float sampleRate = 44100.0f;
    std::uint32_t stage = Idle;
    float level = 0.0f;
    float peak = 0.0f;      // what the attack climbs to (the trigger velocity)
    float sustain = 1.0f;   // fraction of the peak, 0..1
    float attackStep = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;

    void setSampleRate (float rate) noexcept { sampleRate = rate; }

    void configure (float attackMs, float decayMs, float sustainLevel, float releaseMs) noexcept
    {
        const float attackSamples = (attackMs > 0.5f ? attackMs : 0.5f) * 0.001f * sampleRate;
        attackStep = 1.0f / (attackSamples > 1.0f ? attackSamples : 1.0f);
        decayCoef = std::exp (-1.0f / ((decayMs > 1.0f ? decayMs : 1.0f) * 0.001f * sampleRate));
        releaseCoef = std::exp (-2.3025849f / ((releaseMs > 1.0f ? releaseMs : 1.0f) * 0.001f * sampleRate));
        sustain = sustainLevel > 1.0f ? 1.0f : (sustainLevel > 0.0f ? sustainLevel : 0.0f);
    }

    void trigger (float newPeak) noexcept
    {
        peak = newPeak;
        stage = Attack;
    }

    void release() noexcept
    {
        if (stage != Idle)
            stage = Release;
    }

    bool idle() const noexcept { return stage == Idle; }

    float next() noexcept
    {
        switch (stage)
        {
            case Idle:
                return 0.0f;
            case Attack:
                level += attackStep * peak;
                if (level >= peak)
                {
                    level = peak;
                    stage = Decay;
                }
                break;
            case Decay:
            {
                const float target = peak * sustain;
                level = (level - target) * decayCoef + target;
                if (level <= target + 1e-6f)
                {
                    level = target;
                    stage = Sustain;
                }
                break;
            }
            case Sustain:
                break;
            case Release:
                level = level * releaseCoef - 1e-5f;
                if (level <= 0.0f)
                {
                    level = 0.0f;
                    stage = Idle;
                }
                break;
            default:
                stage = Idle;
                level = 0.0f;
                break;
        }
        return level;
    }
};

// A knob's sound value glides to its target with an 8 ms time constant.
struct Smoother
{
    float pole = 0.0f;
    float current = 0.0f;
    float target = 0.0f;

    void setSampleRate (float rate) noexcept { pole = std::exp (-1.0f / (0.008f * rate)); }
    void set (float value, bool snap) noexcept
    {
        target = value;
        if (snap)
            current = value;
    }
    float next() noexcept
    {
        current = (current - target) * pole + target;
        if (std::fabs (current - target) <= 1e-5f)
            current = target;
        return current;
    }
};

// The note's frequency with the tuning table, the render thread's track cents and
// a TUNE knob of plus or minus two octaves.
struct Pitch
{
    float baseHz = 261.63f;
    float centsAtUpdate = 0.0f;

    void update (std::uint8_t note, std::uint8_t tuneByte) noexcept
    {
        const unsigned n = note > 127 ? 127u : note;
        const float* table = tuning::current();
        const float trackCents = tuning::t_trackCents;
        const float cents = (table != nullptr ? table[n] : 0.0f) + trackCents;
        const float noteHz = 440.0f * std::exp2 (((float) n + cents / 100.0f - 69.0f) / 12.0f);
        const float tune = ((float) (tuneByte > 127 ? 127 : tuneByte) - 64.0f) / 64.0f * 24.0f;
        baseHz = noteHz * std::exp2 (tune / 12.0f);
        centsAtUpdate = trackCents;
    }

    // The frequency for this block: a change of the track's cents since the last
    // update moves a sounding note at once.
    float blockHz() const noexcept
    {
        const float moved = tuning::t_trackCents - centsAtUpdate;
        return moved == 0.0f ? baseHz : baseHz * std::exp2 (moved / 1200.0f);
    }
};

// The clamp and 12 Hz DC blocker every mm voice ends with.
struct OutputStage
{
    float coef = 0.999f;
    float in = 0.0f;
    float out = 0.0f;

    void setSampleRate (float rate) noexcept
    {
        coef = 1.0f - 75.398224f / rate;
        clear();
    }
    void clear() noexcept { in = out = 0.0f; }

    float process (float x, float amplitude) noexcept
    {
        float y = x * amplitude;
        y = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
        float o = coef * out + y - in;
        if (std::fabs (o) < 1e-20f)
            o = 0.0f;
        in = y;
        out = o;
        return o;
    }

    bool ringing() const noexcept { return std::fabs (in) >= 1e-10f || std::fabs (out) >= 1e-10f; }
};

// The track's per-sample modulation of one knob for the render in progress, or
// null when it supplies none for that knob.
inline const float* modulationOf (const AudioModulation* in, unsigned knob) noexcept
{
    if (in == nullptr || knob >= kWideParams || ! in->present.test (knob))
        return nullptr;
    return in->buffers[knob];
}

// Where a voice's renderMono stands within the render call that the track's
// modulation buffers cover (the default render calls renderMono in chunks). A
// renderMono called on its own reads the buffers from their start.
struct ModulationCursor
{
    unsigned frame = 0;
    bool inRender = false;

    unsigned begin() const noexcept { return inRender ? frame : 0u; }
    void advance (unsigned frames) noexcept
    {
        if (inRender)
            frame += frames;
    }
};

// A byte read as at most 127.
inline float byteOf (std::uint8_t b) noexcept
{
    return (float) (b > 127 ? 127 : b);
}

// Keeps a phase that has just advanced in [0, 1).
inline float wrapUp (float phase) noexcept
{
    if (phase >= 1.0f)
    {
        phase -= std::floor (phase);
        if (phase >= 1.0f)
            phase = 0.0f;
    }
    return phase;
}
} // namespace mm
} // namespace engine
