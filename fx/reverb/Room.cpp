#include "fx/reverb/Room.h"

#include <algorithm>

namespace qv::fx::room
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<Knob, kKnobs> g_knobs { { { "SEND", 0.0f },
                                               { "SIZE", 0.45f },
                                               { "DECAY", 0.45f },
                                               { "DIFFUSE", 0.6f },
                                               { "SHAPE", 0.4f },
                                               { "EARLY", 0.5f },
                                               { "DISTANCE", 0.35f },
                                               { "TONE", 0.5f } } };
} // namespace

Parameters::Parameters() noexcept
{
    for (unsigned k = 0; k < kKnobs; ++k)
        knobs[k] = g_knobs[k].value;
}

const char* knobName (unsigned index) noexcept { return index < kKnobs ? g_knobs[index].name : ""; }
float knobDefault (unsigned index) noexcept { return index < kKnobs ? g_knobs[index].value : 0.0f; }

int valueText (unsigned, float, char* buffer, std::size_t size) noexcept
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

void Engine::reset() noexcept { idle = true; }

void Engine::setParameters (const Parameters& p) noexcept { knobs = p; }

void Engine::process (const float*, const float*, float* outL, float* outR, unsigned n) noexcept
{
    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);
    bleedL = bleedR = nullptr;
}
} // namespace qv::fx::room
