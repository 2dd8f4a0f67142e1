#include "fx/reverb/Nimbus.h"

#include <algorithm>

namespace qv::fx::nimbus
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<Knob, kKnobs> g_knobs { { { "SEND", 0.0f },     { "SIZE", 0.5f },  { "DECAY", 0.5f },
                                               { "DIFFUSION", 0.6f }, { "PRE", 0.0f },   { "DAMP", 0.5f },
                                               { "WIDTH", 0.7f },    { "FREEZE", 0.0f }, { "LOW", 0.5f },
                                               { "MID", 0.5f },      { "HIGH", 0.4f },  { "CENTER", 0.5f },
                                               { "SHIMMER", 0.0f },  { "INTERVAL", 0.0f }, { "BLOOM", 0.0f },
                                               { "DUCK", 0.0f } } };
} // namespace

Parameters::Parameters() noexcept
{
    for (unsigned k = 0; k < kKnobs; ++k)
        knobs[k] = g_knobs[k].value;
}

const char* panelName (unsigned panel) noexcept { return panel == 0 ? "SPACE" : "BANDS"; }
const char* knobName (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].name : ""; }
float knobDefault (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].value : 0.0f; }

int valueText (unsigned, float, float, char* buffer, std::size_t size) noexcept
{
    if (size > 0 && buffer != nullptr)
        buffer[0] = '\0';
    return 0;
}

void Engine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

void Engine::reset() noexcept { clock = 0; }

void Engine::setParameters (const Parameters& p) noexcept { parameters = p; }

void Engine::setClock (long long frame) noexcept { clock = frame; }

void Engine::process (const float*, const float*, float* outL, float* outR, unsigned n) noexcept
{
    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);
}
} // namespace qv::fx::nimbus
