#include "fx/dual/DualFilter.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::dual
{
namespace
{
float hzOf (double note) noexcept
{
    return static_cast<float> (440.0 * std::pow (2.0, (note - 69.0) / 12.0));
}

double clampNote (float note) noexcept
{
    return std::isfinite (note) ? std::clamp (static_cast<double> (note), 0.0, 140.0) : 0.0;
}
} // namespace

float defaultKnob (unsigned page, unsigned knob) noexcept
{
    static constexpr float table[4][8] = { { 0.712f, 0.1f, 0.0f, 0.0f, 0.712f, 0.03f, 0.25f, 0.0f },
                                           { 0.0f, 0.5f, 0.3f, 0.5f, 0.3f, 0.0f, 0.0f, 0.505f },
                                           { 0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.3f },
                                           { 0.9431818f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f } };
    return page < 4 && knob < 8 ? table[page][knob] : 0.0f;
}

void DualFilter::setParameters (const Parameters& p) noexcept
{
    parameters = p;
    ++settingsSerial;
}

View DualFilter::view() const noexcept
{
    View v;
    for (std::size_t i = 0; i < v.lfoOut.size(); ++i)
    {
        v.lfoOut[i] = publishedLfoOut[i].load (std::memory_order_relaxed);
        v.lfoPhase[i] = publishedLfoPhase[i].load (std::memory_order_relaxed);
    }
    return v;
}

void DualFilter::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    arrivalSamples = static_cast<std::uint32_t> (0.008 * sampleRate);
    reset();
}

void DualFilter::reset() noexcept
{
    arrivalLeft = 0;
}

void DualFilter::setTransport (double newBeats, float newTempo, bool isPlaying) noexcept
{
    beats = newBeats;
    tempo = newTempo > 1.0f ? newTempo : 120.0f;
    playing = isPlaying;
}

void DualFilter::arrive() noexcept
{
    arrivalLeft = arrivalSamples;
}

void DualFilter::setPitch (float note) noexcept
{
    pitch = pitchTarget = clampNote (note);
    pitchStep = 0.0;
    glideLeft = 0;
    noteHz = hzOf (pitch);
}

void DualFilter::glidePitch (float note, std::uint32_t samples) noexcept
{
    if (glideLeft > 0)
        pitch = pitchTarget;
    const double target = clampNote (note);
    if (samples > 0 && std::abs (target - pitch) >= 1e-6)
    {
        pitchTarget = target;
        pitchStep = (target - pitch) / samples;
        glideLeft = samples;
        return;
    }
    setPitch (static_cast<float> (target));
}

void DualFilter::trigger (const Trig& trig) noexcept
{
    lastTrig = trig;
    ++triggers;
}

void DualFilter::process (float*, float*, std::uint32_t frames) noexcept
{
    if (glideLeft > 0)
    {
        const std::uint32_t n = std::min (frames, glideLeft);
        glideLeft -= n;
        pitch = glideLeft == 0 ? pitchTarget : pitch + pitchStep * n;
        noteHz = hzOf (pitch);
    }
    arrivalLeft -= std::min (frames, arrivalLeft);
}
} // namespace qv::fx::dual
