#include "fx/spectral/Delay.h"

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

constexpr std::array<Knob, kDelayKnobs> g_knobs { { { "SEND", 0.35f },   { "TIME", 0.603f },  { "SLOPE", 0.5f },
                                                    { "SPREAD", 0.12f }, { "FEEDBK", 0.48f }, { "FOCUS", 0.52f },
                                                    { "DIFFUS", 0.18f }, { "ROTATE", 0.08f }, { "FILTER", 0.1f },
                                                    { "CENTER", 0.54f }, { "WARP", 0.06f },   { "REFRCT", 0.08f },
                                                    { "CLOUD", 0.12f },  { "COLOR", 0.5f },   { "WIDTH", 0.55f },
                                                    { "MOTION", 0.18f } } };
} // namespace

DelayParameters::DelayParameters() noexcept
{
    for (unsigned k = 0; k < kDelayKnobs; ++k)
        knobs[k] = g_knobs[k].value;
}

namespace delaytext
{
const char* panelName (unsigned panel) noexcept { return panel == 0 ? "DELAY" : "SPECTRUM"; }

const char* knobName (unsigned panel, unsigned knob) noexcept
{
    return (panel < 2 && knob < 8) ? g_knobs[8 * panel + knob].name : "";
}

float knobDefault (unsigned panel, unsigned knob) noexcept
{
    return (panel < 2 && knob < 8) ? g_knobs[8 * panel + knob].value : 0.0f;
}
int valueText (unsigned, unsigned, float, float, char* buffer, std::size_t size) noexcept
{
    if (size > 0)
        buffer[0] = '\0';
    return 0;
}
} // namespace delaytext

void Delay::prepare (double rate, double)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

void Delay::reset() noexcept
{
    frames = 0;
    lastWrite = 0;
    pending = 0;
}

void Delay::process (const float*, const float*, float* outL, float* outR, unsigned n, bool) noexcept
{
    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);
    pending += n;
    frames += pending / hop;
    pending %= hop;
}
} // namespace qv::fx::spectral
