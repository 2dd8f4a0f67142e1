#include "fx/delay/Slot.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::delay
{
void Slot::prepare (double rate, double seconds) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    maxSeconds = seconds;
    sendCoef = static_cast<float> (std::exp (-1.0 / (0.003 * sampleRate)));
    prepared = true;
    sendStarted = false;
}

void Slot::reset() noexcept
{
}

void Slot::setTransport (double newPosition, float newTempo, bool isPlaying) noexcept
{
    position = newPosition;
    tempo = newTempo;
    playing = isPlaying;
}

void Slot::reportSend (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (! sendStarted)
        send = sendTarget;
    sendStarted = true;
    sendGoal = sendTarget;
    if (sendGoal <= 0.0f && send <= 0.0f)
    {
        std::fill (outL, outL + frames, 0.0f);
        std::fill (outR, outR + frames, 0.0f);
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        send = sendGoal + (send - sendGoal) * sendCoef;
        if (std::abs (send - sendGoal) < 1e-5f)
            send = sendGoal;
        outL[i] = inL[i] * send;
        outR[i] = inR[i] * send;
    }
}

void Slot::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                    const float*, const float*) noexcept
{
    if (inL != outL)
        std::copy (inL, inL + frames, outL);
    if (inR != outR)
        std::copy (inR, inR + frames, outR);
}
} // namespace qv::fx::delay
