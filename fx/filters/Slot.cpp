#include "fx/filters/Slot.h"

#include <algorithm>

namespace qv::fx::filters
{
void Slot::prepare (double rate) noexcept
{
    transport.rate = rate > 0.0 ? rate : 48000.0;
    for (auto& filter : filters)
        filter.reset();
    fadeStep = static_cast<float> (1.0 / (0.07 * transport.rate));
    delayLength = static_cast<std::uint32_t> (0.06 * transport.rate);
    weight = {};
    delay = 0;
    fade = 1.0f;
    pending = false;
}

void Slot::set (Machine machine, const Parameters& parameters, float cycleRate) noexcept
{
    latest = parameters;
    latestCycleRate = cycleRate;
    pending = false;
    filters[current].machine = machine;
}

void Slot::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (inL != outL)
        std::copy (inL, inL + frames, outL);
    if (inR != outR)
        std::copy (inR, inR + frames, outR);
    if (transport.playing)
        transport.position += frames * transport.tempo / (60.0 * transport.rate);
}

void Slot::restartLfos() noexcept
{
    lfoPhase = {};
}
} // namespace qv::fx::filters
