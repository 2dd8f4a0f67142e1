#include "fx/timbre/Slot.h"

#include <algorithm>

namespace qv::fx::timbre
{
void Slot::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
}

void Slot::reset() noexcept
{
    idleFrames = 0.0;
    processedSinceElapse = false;
}

void Slot::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (inL == nullptr)
        std::fill (outL, outL + frames, 0.0f);
    else if (inL != outL)
        std::copy (inL, inL + frames, outL);
    if (inR == nullptr)
        std::fill (outR, outR + frames, 0.0f);
    else if (inR != outR)
        std::copy (inR, inR + frames, outR);
    processedSinceElapse = true;
    interaction = {};
}

void Slot::elapse (std::uint32_t frames) noexcept
{
    if (processedSinceElapse)
        idleFrames = 0.0;
    else
        idleFrames += frames;
    processedSinceElapse = false;
}

void Slot::setClock (std::int64_t sampleClock) noexcept
{
    clock = sampleClock;
    clockKnown = true;
}

void Slot::setTransport (double newPosition, float newTempo, bool isPlaying) noexcept
{
    position = newPosition;
    tempo = newTempo;
    playing = isPlaying;
    transportKnown = true;
}

void Slot::setTimeSignature (std::uint32_t num, std::uint32_t den) noexcept
{
    numerator = num;
    denominator = den;
}

bool Slot::cycleClock (double&, double&, std::uint32_t&) const noexcept
{
    return false;
}
} // namespace qv::fx::timbre
