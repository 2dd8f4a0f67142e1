#include "fx/FinishStage.h"

#include <algorithm>

namespace qv::fx::finish
{
void Duck::setTransport (double newPosition, float newTempo, bool isPlaying) noexcept
{
    position = newPosition;
    tempo = newTempo;
    playing = isPlaying;
}

void FinishStage::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? static_cast<float> (rate) : 48000.0f;
    reset();
}

void FinishStage::reset() noexcept
{
    view = {};
    keyPosition = 0;
}

void FinishStage::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (inL != outL)
        std::copy (inL, inL + frames, outL);
    if (inR != outR)
        std::copy (inR, inR + frames, outR);
    keyPosition += frames;
    view = {};
}

void FinishStage::listen (std::uint32_t frames) noexcept
{
    keyPosition += frames;
    view = {};
}
} // namespace qv::fx::finish
