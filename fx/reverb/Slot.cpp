#include "fx/reverb/Slot.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::reverb
{
void Slot::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    sendCoef = static_cast<float> (std::exp (-1.0 / (0.003 * sampleRate)));
    sendStarted = false;
    reset();
}

void Slot::reset() noexcept
{
    view = {};
    viewFrames = 0;
}

void Slot::send (const float* inL, const float* inR, float* cutL, float* cutR, float* sendL, float* sendR,
                 std::uint32_t frames) noexcept
{
    if (inL != cutL)
        std::copy (inL, inL + frames, cutL);
    if (inR != cutR)
        std::copy (inR, inR + frames, cutR);
    if (! sendStarted)
        sendLevel = sendTarget;
    sendStarted = true;
    sendAim = sendTarget;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        sendLevel = sendAim + (sendLevel - sendAim) * sendCoef;
        if (std::abs (sendLevel - sendAim) < 1e-5f)
            sendLevel = sendAim;
        sendL[i] = cutL[i] * sendLevel;
        sendR[i] = cutR[i] * sendLevel;
    }
}

void Slot::run (const float* dryL, const float* dryR, const float*, const float*, const float*, const float*,
                float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (dryL != outL)
        std::copy (dryL, dryL + frames, outL);
    if (dryR != outR)
        std::copy (dryR, dryR + frames, outR);
    viewFrames += frames;
}
} // namespace qv::fx::reverb
