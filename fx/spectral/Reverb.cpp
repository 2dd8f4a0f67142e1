#include "fx/spectral/Reverb.h"

#include <algorithm>

namespace qv::fx::spectral
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<Knob, 8> g_space { { { "SEND", 0.28f },
                                          { "SIZE", 0.48f },
                                          { "DECAY", 0.5f },
                                          { "DIFFUS", 0.58f },
                                          { "PRE", 0.0f },
                                          { "DAMP", 0.38f },
                                          { "WIDTH", 0.58f },
                                          { "FREEZE", 0.0f } } };
constexpr std::array<Knob, 8> g_spectrum { { { "FOCUS", 0.52f },
                                             { "SPREAD", 0.18f },
                                             { "WARP", 0.05f },
                                             { "REFRCT", 0.1f },
                                             { "CLOUD", 0.18f },
                                             { "ROTATE", 0.06f },
                                             { "SHIMMR", 0.0f },
                                             { "MOTION", 0.16f } } };
} // namespace

namespace reverbtext
{
const char* panelName (unsigned panel) noexcept { return panel == 0 ? "SPACE" : "SPECTRUM"; }

const char* knobName (unsigned panel, unsigned knob) noexcept
{
    if (knob > 7)
        return "";
    return panel == 0 ? g_space[knob].name : g_spectrum[knob].name;
}

float knobDefault (unsigned panel, unsigned knob) noexcept
{
    if (knob > 7)
        return 0.0f;
    return panel == 0 ? g_space[knob].value : g_spectrum[knob].value;
}

int valueText (unsigned, unsigned, float, float, char* buffer, std::size_t size) noexcept
{
    if (size > 0 && buffer != nullptr)
        buffer[0] = '\0';
    return 0;
}
} // namespace reverbtext

Reverb::Reverb() noexcept
{
    for (unsigned k = 0; k < kReverbKnobs; ++k)
        knobTarget[k] = reverbtext::knobDefault (k / 8, k % 8);
}

void Reverb::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

void Reverb::reset() noexcept { quietFrames = 1000; }

void Reverb::process (const float*, const float*, float* outL, float* outR, unsigned n, bool open) noexcept
{
    inputOpen = open;
    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);
}
} // namespace qv::fx::spectral
