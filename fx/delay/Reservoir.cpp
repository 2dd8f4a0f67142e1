#include "fx/delay/Reservoir.h"

#include <algorithm>
#include <cstdio>

namespace qv::fx::reservoir
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<Knob, kKnobs> g_knobs { { { "SOURCE", 0.0f },
                                               { "EXCITE", 0.25f },
                                               { "FEEDBK", 0.48f },
                                               { "CENTER", 0.38f },
                                               { "TENSN", 0.42f },
                                               { "DELAY", 0.28f },
                                               { "DIFFUS", 0.25f },
                                               { "DRIVE", 0.18f },
                                               { "COUPLE", 0.0f },
                                               { "FOLLOW", 0.2f },
                                               { "SPECTR", 0.2f },
                                               { "TRANSN", 0.3f },
                                               { "SHIFT", 0.5f },
                                               { "DIRECT", 0.5f },
                                               { "WIDTH", 0.4f },
                                               { "MOTION", 0.18f } } };
} // namespace

const char* panelName (unsigned panel) noexcept
{
    return panel == 0 ? "RESERVOIR" : (panel == 1 ? "INTERACTION" : "");
}

const char* knobName (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].name : ""; }

float knobDefault (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].value : 0.0f; }

int valueText (unsigned, float, char* buffer, std::size_t size) noexcept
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

void Reservoir::prepare (double rate)
{
    sampleRate = rate > 0.0 ? static_cast<float> (rate) : 48000.0f;
    reset();
}

void Reservoir::reset() noexcept {}

void Reservoir::setTransport (double, float newTempo, bool) noexcept
{
    tempo = std::clamp (newTempo, 20.0f, 300.0f);
}

void Reservoir::process (const float*, const float*, float* outL, float* outR, unsigned n, bool) noexcept
{
    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);
    view = {};
}
} // namespace qv::fx::reservoir
