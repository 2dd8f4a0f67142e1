#include "fx/filters/Slot.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::filters
{
float Family::levelTrim (Machine m) noexcept
{
    static constexpr float db[8] = { 9.0f, 12.3f, 3.1f, 8.3f, -1.3f, 6.4f, 1.0f, 3.0f };
    const auto i = std::min<unsigned> (static_cast<unsigned> (m), 7u);
    return std::pow (10.0f, db[i] / 20.0f);
}

void Levelled::reset() noexcept
{
    for (auto& c : cores)
    {
        std::fill (std::begin (c.memory), std::end (c.memory), 0.0f);
        std::fill (std::begin (c.slitherState), std::end (c.slitherState), 0.0f);
    }
    follower = 0.1f;
    levelGain = 1.0f;
    age = 0;
    modulation = 0.0;
}

void Levelled::setMachine (Machine m) noexcept
{
    for (auto& c : cores)
    {
        const bool wasSlither = c.machine == Machine::SLITHER;
        const bool isSlither = m == Machine::SLITHER;
        if (isSlither && ! wasSlither)
            std::fill (std::begin (c.slitherState), std::end (c.slitherState), 0.0f);
        else if (wasSlither && ! isSlither)
            std::fill (std::begin (c.memory), std::end (c.memory), 0.0f);
        c.machine = m;
        c.trim = Family::levelTrim (m);
    }
}

void Levelled::give (const Parameters& p, float cycleRate) noexcept
{
    for (unsigned i = 0; i < cores.size(); ++i)
    {
        auto& c = cores[i];
        c.target = p;
        if (i == 1)
            c.target[kDrive] = 0.0f;
        if (! c.set)
        {
            c.current = c.target;
            c.set = true;
        }
        c.motionStep = cycleRate / c.rate;
    }
}

void Slot::prepare (double sampleRate) noexcept
{
    transport.rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    fadeLength = static_cast<std::uint32_t> (0.06 * transport.rate);
    for (auto& v : voices)
        for (auto& c : v.cores)
        {
            c.rate = transport.rate;
            c.motionStep = rate / c.rate;
        }
    clear();
}

void Slot::clear() noexcept
{
    for (auto& v : voices)
        v.reset();
    gains = { 0.0f, 0.0f, 0.0f };
    gains[active] = 1.0f;
    fadeLeft = 0;
    progress = 1.0f;
    switchPending = 0;
}

void Slot::set (Machine m, const Parameters& p, float cycleRate) noexcept
{
    pending = p;
    rate = cycleRate;
    for (auto& v : voices)
        v.give (p, cycleRate);
    switchPending = 0;
    if (m == voices[active].machine())
        return;

    if (fadeLeft != 0 && progress <= 0.0f)
    {
        // The incoming voice has not been heard yet: replace it.
        auto& v = voices[active];
        v.reset();
        v.setMachine (m);
        v.give (pending, rate);
        return;
    }

    int free = -1;
    for (unsigned i = 0; i < voices.size(); ++i)
        if (i != active && gains[i] * (1.0f - progress) <= 0.0f)
        {
            free = static_cast<int> (i);
            break;
        }
    if (free < 0)
    {
        switchPending = 1;
        pendingMachine = m;
        return;
    }

    for (unsigned i = 0; i < gains.size(); ++i)
        gains[i] = i == active ? progress : gains[i] * (1.0f - progress);
    const auto c = static_cast<std::uint32_t> (free);
    gains[c] = 0.0f;
    active = c;
    auto& v = voices[c];
    v.reset();
    v.setMachine (m);
    v.give (pending, rate);
    progress = 0.0f;
    fadeLeft = fadeLength;
}

void Slot::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (inL != outL)
        std::copy (inL, inL + frames, outL);
    if (inR != outR)
        std::copy (inR, inR + frames, outR);
    if (fadeLeft > 0)
    {
        const std::uint32_t n = std::min (frames, fadeLeft);
        fadeLeft -= n;
        progress = fadeLength > 0 ? 1.0f - static_cast<float> (fadeLeft) / static_cast<float> (fadeLength) : 1.0f;
        if (fadeLeft == 0)
        {
            gains = { 0.0f, 0.0f, 0.0f };
            gains[active] = 1.0f;
            progress = 1.0f;
        }
    }
    if (switchPending != 0)
    {
        for (unsigned i = 0; i < voices.size(); ++i)
            if (i != active && gains[i] * (1.0f - progress) <= 0.0f)
            {
                set (pendingMachine, pending, rate);
                break;
            }
    }
    if (transport.playing)
        transport.position += frames * transport.tempo / (60.0 * transport.rate);
}

void Slot::restartLfos() noexcept
{
    lfoPhase = {};
}
} // namespace qv::fx::filters
