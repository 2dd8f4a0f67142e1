#include "engine/dsp/FastLfo.h"

namespace engine::fastlfo
{
void Runner::block (const Setting& setting, double sampleRateIn, double start, double tempo, double barBeatsIn,
                    bool playing, float noteHzIn) noexcept
{
    sampleRate = std::max (sampleRateIn, 1.0);
    position = start;
    beatStep = playing ? tempo / 60.0 / sampleRate : 0.0;
    barBeats = barBeatsIn > 0.25 ? barBeatsIn : 0.25;
    noteHz = noteHzIn;

    if (setting.on)
        lastOn = setting;
    current = setting;

    if (! current.on && level == 0.0f)
    {
        output = 0.0f;
        return;
    }

    const float newTarget = current.on ? current.depth : 0.0f;
    if (newTarget != target)
    {
        target = newTarget;
        levelStep = static_cast<float> (std::max (1e-6, static_cast<double> (std::abs (target - level)))
                                        / (0.012 * sampleRate));
    }

    const float r = lastOn.rate;
    double hz;
    if (r < 0.5f)
        hz = 2000.0 * std::pow (0.002, std::clamp (2.0 * r, 0.0, 1.0));
    else
        hz = (std::max (tempo, 1.0) / 60.0) / syncedCycleBeats (r, barBeats);
    freeHz = static_cast<float> (std::min (hz, 0.45 * sampleRate));

    rampStep = static_cast<float> (1.0 / std::max (1.0, sampleRate * 60.0 / std::max (tempo, 1.0) * lastOn.sweepBeats));
}
} // namespace engine::fastlfo
