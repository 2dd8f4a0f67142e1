#include "fx/finish/SecondBand.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace qv::fx::finish
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// One one-pole stage toward its target, landing on it within 1e-5.
void approach (float& value, float target, float coeff) noexcept
{
    value = target + (value - target) * coeff;
    if (std::abs (value - target) <= 1e-5f)
        value = target;
}

// A bell narrows as it cuts harder, more than twice as fast as it narrows as it boosts.
float bellQ (float gainDb, float qKnob) noexcept
{
    const float c = gainDb >= 0.0f ? 0.2f : 0.45f;
    return qOf (EqModel::PASSIVE, std::clamp (std::abs (std::clamp (gainDb / 15.0f, -1.0f, 1.0f)) * c + qKnob, 0.0f, 1.0f));
}

float shelfQ (float qKnob) noexcept { return std::max (0.35f * std::exp2 (2.0f * std::clamp (qKnob, 0.0f, 1.0f)), 0.05f); }

float logFrequency (float hz) noexcept
{
    const float f = std::min (hz, 20000.0f);
    return std::log (f > 10.0f ? f : 10.0f);
}
} // namespace

std::string_view nameOf (BandType type) noexcept
{
    switch (type)
    {
        case BandType::BELL: return "BELL";
        case BandType::LOW_SHELF: return "LO SHLF";
        case BandType::HIGH_SHELF: return "HI SHLF";
    }
    return "";
}

void SecondBand::Glide::prepare (double rate, float ms) noexcept
{
    coeff1 = coeff2 = static_cast<float> (std::exp (-1.0 / (rate * ms * 0.001)));
}

void SecondBand::Glide::reset (float v) noexcept { value1 = target1 = value2 = target2 = v; }

float SecondBand::Glide::next() noexcept
{
    approach (value1, target1, coeff1);
    target2 = value1;
    approach (value2, target2, coeff2);
    return value2;
}

void SecondBand::Shelf::aim (bool high, float frequency, float gainDb, float q, float rate) noexcept
{
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float t = std::tan (kPi * std::max (std::min (frequency, 0.46f * rate), 10.0f) / rate);
    const float k = 1.0f / std::max (q, 0.05f);
    target.k = k;
    if (high)
    {
        target.g = t * std::sqrt (A);
        target.m0 = A * A;
        target.m1 = (1.0f - A) * k * A;
        target.m2 = 1.0f - A * A;
    }
    else
    {
        target.g = t / std::sqrt (A);
        target.m0 = 1.0f;
        target.m1 = (A - 1.0f) * k;
        target.m2 = A * A - 1.0f;
    }
}

void SecondBand::Shelf::land() noexcept { current = target; }

void SecondBand::Shelf::step (float t) noexcept
{
    current.g += (target.g - current.g) * t;
    current.k += (target.k - current.k) * t;
    current.m0 += (target.m0 - current.m0) * t;
    current.m1 += (target.m1 - current.m1) * t;
    current.m2 += (target.m2 - current.m2) * t;
}

float SecondBand::Shelf::tick (unsigned channel, float x) noexcept
{
    float lp;
    const float bp = svfStep (current.g, current.k, state[channel], state[2 + channel], x, lp);
    return current.m0 * x + current.m1 * bp + current.m2 * lp;
}

void SecondBand::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    gainGlide.prepare (sampleRate / 8.0, 25.0f);
    frequencyGlide.prepare (sampleRate / 8.0, 12.0f);
    qGlide.prepare (sampleRate / 8.0, 12.0f);
    mixStep = 1.0f / (0.006f * sampleRate);
    crossfadeStep = 1.0f / (0.04f * sampleRate);
    bell.prepare (sampleRate);
    bell.reset();
    bell.setModel (EqModel::PASSIVE);
    reset();
}

void SecondBand::reset() noexcept
{
    bell.reset();
    lowShelf.state = {};
    highShelf.state = {};
    controlled = false;
    active = false;
    sleepCountdown = 0;
    mix = 0.0f;
    type = previousType = controls.type;
    crossfade = 1.0f;
}

void SecondBand::clear (BandType filter) noexcept
{
    if (filter == BandType::BELL)
        bell.reset();
    else if (filter == BandType::LOW_SHELF)
        lowShelf.state = {};
    else
        highShelf.state = {};
}

void SecondBand::aimFrom (float gainDb, float frequency, float qKnob, bool landShelves) noexcept
{
    bell.setControls ({ frequency, gainDb, bellQ (gainDb, qKnob) });
    const float w = shelfQ (qKnob);
    lowShelf.aim (false, frequency, gainDb, w, sampleRate);
    highShelf.aim (true, frequency, gainDb, w, sampleRate);
    if (landShelves)
    {
        lowShelf.land();
        highShelf.land();
    }
}

void SecondBand::aimAll() noexcept
{
    aimFrom (gainGlide.value2, std::exp (frequencyGlide.value2), qGlide.value2, false);
}

void SecondBand::control (const SecondBandControls& given, bool keepAwake) noexcept
{
    // 1.
    controls = given;
    controls.gainDb = std::clamp (detail::finite (given.gainDb), -15.0f, 15.0f);
    controls.frequency = detail::finite (given.frequency);
    controls.q = detail::finite (given.q);
    const float gain = controls.gainDb;
    const float logF = logFrequency (controls.frequency);

    if (active)
    {
        // 2.
        controlled = true;
        gainGlide.target1 = gain;
        frequencyGlide.target1 = logF;
        qGlide.target1 = controls.q;
        gainGlide.next();
        frequencyGlide.next();
        qGlide.next();
        aimAll();

        if (controls.type != type && crossfade >= 1.0f)
        {
            previousType = type;
            type = controls.type;
            // The new type's filter starts clean.
            if (type == BandType::BELL)
            {
                bell.reset();
            }
            else
            {
                Shelf& s = type == BandType::LOW_SHELF ? lowShelf : highShelf;
                s.state = {};
                s.land();
            }
            crossfade = 0.0f;
        }

        if (gain == 0.0f && gainGlide.value2 == 0.0f && ! keepAwake && crossfade >= 1.0f)
        {
            if (sleepCountdown == 0)
                sleepCountdown = 256;
        }
        else
        {
            sleepCountdown = 0;
        }
        return;
    }

    // 3. Asleep.
    if (! keepAwake && gain == 0.0f)
    {
        controlled = true;
        return;
    }

    // A band that slept before glides up from nothing; one that is on from the
    // first control block after a clear starts at once.
    const float start = controlled ? 0.0f : gain;
    gainGlide.reset (start);
    gainGlide.target1 = gain;
    frequencyGlide.reset (logF);
    qGlide.reset (controls.q);
    type = previousType = controls.type;
    crossfade = 1.0f;
    bell.reset();
    lowShelf.state = {};
    highShelf.state = {};
    mix = controlled ? 0.0f : 1.0f;
    active = true;
    aimFrom (start, std::exp (logF), controls.q, true);
    controlled = true;
}

void SecondBand::run (BandType filter, float& left, float& right) noexcept
{
    if (filter == BandType::BELL)
    {
        bell.tick (left, right);
        return;
    }
    Shelf& s = filter == BandType::LOW_SHELF ? lowShelf : highShelf;
    s.step (0.125f);
    left = s.tick (0, left);
    right = s.tick (1, right);
}

void SecondBand::tick (float& left, float& right) noexcept
{
    const float inL = left;
    const float inR = right;
    float yl = inL, yr = inR;
    run (type, yl, yr);

    if (crossfade < 1.0f)
    {
        float zl = inL, zr = inR;
        run (previousType, zl, zr);
        crossfade = std::min (crossfade + crossfadeStep, 1.0f);
        const float s = crossfade * crossfade * (3.0f - 2.0f * crossfade);
        yl = zl + (yl - zl) * s;
        yr = zr + (yr - zr) * s;
    }

    if (mix < 1.0f)
        mix = std::min (mix + mixStep, 1.0f);
    left = inL + (yl - inL) * mix;
    right = inR + (yr - inR) * mix;

    if (sleepCountdown != 0 && --sleepCountdown == 0)
        active = false;
}

float SecondBand::responseDb (const SecondBandControls& c, float hz, float rate) noexcept
{
    const float G = std::clamp (detail::finite (c.gainDb), -15.0f, 15.0f);
    if (G == 0.0f)
        return 0.0f;
    rate = detail::safeRate (rate);
    const float q = detail::finite (c.q);
    if (c.type != BandType::BELL)
    {
        Shelf shelf;
        shelf.aim (c.type == BandType::HIGH_SHELF, detail::finite (c.frequency), G, shelfQ (q), rate);
        const auto& t = shelf.target;
        const double w = std::tan (kPi * std::max (std::min (detail::finite (hz), 0.46f * rate), 10.0f) / rate)
                         / std::max (static_cast<double> (t.g), 1e-6);
        const std::complex<double> s (0.0, w);
        const std::complex<double> H = static_cast<double> (t.m0)
                                       + (static_cast<double> (t.m1) * s + static_cast<double> (t.m2))
                                             / (s * s + static_cast<double> (t.k) * s + 1.0);
        return static_cast<float> (20.0 * std::log10 (std::max (std::abs (H), 1e-6)));
    }
    Eq eq;
    eq.prepare (rate);
    eq.setModel (EqModel::PASSIVE);
    eq.setControls ({ detail::finite (c.frequency), G, bellQ (G, q) });
    return eq.responseDb (hz);
}
} // namespace qv::fx::finish
