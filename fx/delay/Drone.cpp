#include "fx/delay/Drone.h"

#include <algorithm>

namespace qv::fx::drone
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<Knob, kKnobs> g_knobs { { { "SEND", 0.0f },    { "CAPTURE", 0.5f }, { "SOURCE", 0.05f },
                                               { "GLIDE", 0.45f },  { "SPREAD", 0.5f },  { "HOLD", 0.8f },
                                               { "DRIFT", 0.2f },   { "WIDTH", 0.7f },   { "PULL", 0.6f },
                                               { "ROOT", 0.0f },    { "FROM", 0.3f },    { "RANGE", 0.4f },
                                               { "RESO", 0.35f },   { "SHIMMER", 0.0f }, { "MOTION", 0.25f },
                                               { "PHASE", 0.1f },   { "FLOOR", 0.0f },   { "DENSITY", 1.0f },
                                               { "LOW", 0.1f },     { "HIGH", 0.85f },   { "COLOR", 0.5f },
                                               { "BLUR", 0.0f },    { "FFT", 1.0f },     { "FREEZE", 0.0f } } };
} // namespace

const char* panelName (unsigned panel) noexcept
{
    return panel == 0 ? "DRONE" : (panel == 1 ? "HARMONY" : "SPECTRUM");
}

const char* knobName (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].name : ""; }

float knobDefault (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].value : 0.0f; }

int valueText (unsigned, float, float, char* buffer, std::size_t size) noexcept
{
    if (size > 0)
        buffer[0] = '\0';
    return 0;
}

Parameters::Parameters() noexcept
{
    for (unsigned k = 0; k < kKnobs; ++k)
        knobs[k] = g_knobs[k].value;
}

void Engine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

void Engine::reset() noexcept {}

void Engine::setTransport (double, float newTempo, bool) noexcept
{
    tempo = newTempo > 20.0f ? newTempo : 20.0f;
}

void Engine::process (const float*, const float*, float* outL, float* outR, unsigned n) noexcept
{
    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);
}
} // namespace qv::fx::drone
