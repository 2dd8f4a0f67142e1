#include "fx/mixinteract/MixInteract.h"

#include <cmath>

namespace qv::fx::mixinteract
{
namespace
{
// SAMPLE, SYNTH, MODE, BALANCE, HANDOF, SYN PAN, SMP PAN, INTERAC.
constexpr std::array<float, kKnobs> g_defaults { 0.8f, 0.8f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f };

inline float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

const char* modeName (Mode mode) noexcept
{
    switch (mode)
    {
        case Mode::XFADE: return "XFADE";
        case Mode::A_TO_B: return "A>B";
        case Mode::B_TO_A: return "B>A";
        case Mode::ALT: return "ALT";
        default: return "STACK";
    }
}

float knobDefault (unsigned knob) noexcept
{
    return knob < kKnobs ? g_defaults[knob] : 0.0f;
}

MixInteract::MixInteract() noexcept
{
    for (unsigned k = 0; k < kKnobs; ++k)
        knobs[k] = knobDefault (k);
}

void MixInteract::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

void MixInteract::reset() noexcept
{
    sinceTrigger = 1e12;
}

void MixInteract::trigger() noexcept
{
    sinceTrigger = 0.0;
    ++trigCount;
}

void MixInteract::process (const float* synthL, const float* synthR, const float* sampleL, const float* sampleR,
                           float* outL, float* outR, std::uint32_t frames) noexcept
{
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float l = finite (sampleL[i]) + finite (synthL[i]);
        const float r = finite (sampleR[i]) + finite (synthR[i]);
        outL[i] = l;
        outR[i] = r;
    }
    sinceTrigger += frames;
}
} // namespace qv::fx::mixinteract
