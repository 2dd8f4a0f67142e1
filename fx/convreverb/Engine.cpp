#include "fx/convreverb/Engine.h"

#include "fx/delay/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::convreverb
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<Knob, kKnobs> g_knobs { { { "SEND", 0.0f },    { "SIZE", 0.5f },   { "DECAY", 0.5f },
                                               { "DIFFUSE", 0.5f }, { "IR", 0.0f },     { "LENGTH", 1.0f },
                                               { "PRE", 0.0f },     { "TONE", 0.5f },   { "LOW DECAY", 0.5f },
                                               { "", 0.0f },        { "", 0.0f },       { "", 0.0f },
                                               { "START", 0.0f },   { "WIDTH", 0.5f },  { "REVERSE", 0.0f },
                                               { "DRY-ER", 0.0f } } };

float sendLaw (float knob) noexcept
{
    const float v = std::isfinite (knob) ? std::clamp (knob, 0.0f, 1.0f) : 0.0f;
    if (v <= 1e-6f)
        return 0.0f;
    if (v >= 0.33333334f)
        return 1.0f;
    return std::pow (v / 0.33333334f, 2.6f);
}
} // namespace

Parameters::Parameters() noexcept
{
    for (unsigned k = 0; k < kKnobs; ++k)
        knobs[k] = g_knobs[k].value;
}

const char* panelName (unsigned panel) noexcept
{
    return panel == 0 ? "IMPULSE" : (panel == 1 ? "SHAPE" : "");
}

const char* knobName (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].name : ""; }
float knobDefault (unsigned knob) noexcept { return knob < kKnobs ? g_knobs[knob].value : 0.0f; }

int valueText (unsigned knob, float value, char* buffer, std::size_t size) noexcept
{
    if (size == 0 || buffer == nullptr)
        return 0;
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    if (knob == 0)
        return sendwet::text (v, false, buffer, size);
    buffer[0] = '\0';
    return 0;
}

void Engine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

void Engine::reset() noexcept { bleedL = bleedR = nullptr; }

void Engine::setParameters (const Parameters& p) noexcept
{
    parameters = p;
    inputGain = sendLaw (p.knobs[0]);
}

void Engine::process (const float*, const float*, float* outL, float* outR, unsigned frames) noexcept
{
    std::fill (outL, outL + frames, 0.0f);
    std::fill (outR, outR + frames, 0.0f);
    bleedL = bleedR = nullptr;
}
} // namespace qv::fx::convreverb
