#include "fx/shape/Chain.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::shape
{
void Chain::prepare (double rate, std::uint32_t block) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    maxBlock = std::max<std::uint32_t> (block, 1);
    for (auto& lane : lanes)
        lane.slot.prepare (sampleRate);
    laneWarmFrames = static_cast<std::uint32_t> (0.04 * sampleRate);
    laneSleepFrames = static_cast<std::uint32_t> (0.3 * sampleRate);
    rampStep = static_cast<float> (1.0 / (0.03 * sampleRate));
    smoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.01 * sampleRate)));
    reset();
}

void Chain::reset() noexcept
{
    for (auto& lane : lanes)
    {
        lane.slot.reset();
        lane.state = 0;
        lane.asleep = false;
        lane.warmFrames = 0;
        lane.quietFrames = 0;
        lane.presence = 0.0f;
        lane.routeLevel = 1.0f;
        lane.routeTarget = 1.0f;
    }
    changing = 0;
    inGain = inGainTarget;
    outGain = outGainTarget;
    mixLevel = mixTarget;
    autoDb = 0.0f;
    dryPower = 0.0;
    wetPower = 0.0;
}

void Chain::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    settingsChanged = 1;
    for (unsigned i = 0; i < kSlots; ++i)
        lanes[i].settings = settings.slots[i];
}

void Chain::setTransport (double position, float tempo, bool playing) noexcept
{
    for (auto& lane : lanes)
        lane.slot.setTransport (position, tempo, playing);
}

void Chain::setTimeSignature (std::uint32_t numerator, std::uint32_t denominator) noexcept
{
    for (auto& lane : lanes)
        lane.slot.setTimeSignature (numerator, denominator);
}

void Chain::setClock (std::int64_t sampleClock) noexcept
{
    for (auto& lane : lanes)
        lane.slot.setClock (sampleClock);
}

void Chain::setInteraction (const interaction::View& view) noexcept
{
    for (auto& lane : lanes)
        lane.slot.interaction = view;
}

void Chain::elapse (std::uint32_t frames) noexcept
{
    for (auto& lane : lanes)
        lane.slot.elapse (frames);
}

void Chain::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    // No slot holds an effect: the chain is trivial and passes its input on.
    if (inL != outL)
        std::copy (inL, inL + frames, outL);
    if (inR != outR)
        std::copy (inR, inR + frames, outR);
    for (auto& lane : lanes)
        lane.slot.interaction = {};
}
} // namespace qv::fx::shape
