#include "fx/reverb/Blocks.h"

#include <algorithm>

namespace qv::fx::reverb
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

inline float flush (float x) noexcept { return (x < 1e-20f && x > -1e-20f) ? 0.0f : x; }
} // namespace

// SizedLine.

void SizedLine::prepare (double rate, double maxSeconds)
{
    sampleRate = rate;
    sampleRateF = static_cast<float> (rate);
    buffer.assign (static_cast<std::size_t> (std::floor (maxSeconds * rate)) + 4, 0.0f);
    writePosition = 0;
    current = previous = target;
    phase = 1.0f;
    ic1 = ic2 = 0.0f;
    correcting = false;
}

void SizedLine::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
    current = previous = target;
    phase = 1.0f;
    ic1 = ic2 = 0.0f;
    correcting = false;
}

void SizedLine::snapTo (double samples) noexcept
{
    const double n = usable();
    const double d = std::clamp (samples, 2.0, std::max (n - 8.0, 2.0));
    current = previous = target = d;
    phase = 1.0f;
}

void SizedLine::setTarget (double samples, SizeBehavior b) noexcept
{
    const double n = usable();
    target = std::clamp (samples, 2.0, std::max (n - 8.0, 2.0));
    behavior = b;
}

float SizedLine::correct (float u) noexcept
{
    const float bp = a1 * ic1 + a2 * (u - ic2);
    const float lp = ic2 + g * bp;
    ic1 = flush (2.0f * bp - ic1);
    ic2 = flush (2.0f * lp - ic2);
    return lp;
}

float SizedLine::read (double offset) noexcept
{
    if (behavior == SizeBehavior::Glide)
    {
        double s = (target - current) / (0.08 * sampleRate);
        s = s > 0.35 ? 0.35 : (s < -0.35 ? -0.35 : s);
        current += s;
        return tap (current + offset);
    }

    if (phase >= 1.0f)
    {
        const double diff = target - current;
        if (std::abs (diff) > 0.004 * current + 1.0)
        {
            // The jump decorrelates the band above the frequency whose quarter
            // period equals it: that band crossfades at equal power, the band
            // below linearly.
            double fc = std::min (0.2 * sampleRate, 0.25 * sampleRate / std::abs (diff));
            fc = std::max (std::min (fc, 0.49 * sampleRate), 5.0);
            g = static_cast<float> (std::tan (kPi * fc / sampleRate));
            k = 1.4142135f;
            a1 = 1.0f / ((k + g) * g + 1.0f);
            a2 = a1 * g;
            previous = current;
            current = target;
            phase = 0.0f;
            step = 1.0f / static_cast<float> (0.06 * sampleRate);
        }
        else if (diff != 0.0)
            current += 0.002 * diff;
    }

    const float e = tap (current + offset);
    if (phase >= 1.0f)
    {
        if (! correcting)
            return e;
        const float lp = correct (0.0f);
        if (std::abs (ic1) + std::abs (ic2) < 1e-12f)
        {
            correcting = false;
            ic1 = ic2 = 0.0f;
        }
        return e - lp;
    }

    const float a = std::clamp (phase, 0.0f, 1.0f);
    const float o = tap (previous + offset);
    const float sn = std::sin (a * static_cast<float> (kPi) * 0.5f);
    const float cs = std::cos (a * static_cast<float> (kPi) * 0.5f);
    phase = std::min (phase + step, 1.0f);
    const float m = o * cs + e * sn;
    correcting = true;
    const float lp = correct (o * (cs - (1.0f - a)) + e * (sn - a));
    return m - lp;
}

// DiffusionAllpass.

void DiffusionAllpass::prepare (double rate, double maxSeconds)
{
    sampleRate = rate;
    glideScale = 1.0 / (0.1 * rate);
    buffer.assign (static_cast<std::size_t> (std::floor (maxSeconds * rate)) + 4, 0.0f);
    writePosition = 0;
}

void DiffusionAllpass::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
    snap();
}

void DiffusionAllpass::set (double samples, float coef) noexcept
{
    const double n = buffer.size() > 4 ? static_cast<double> (buffer.size() - 4) : 6.0;
    target = std::clamp (samples, 2.0, std::max (n - 4.0, 2.0));
    targetCoefficient = std::isfinite (coef) ? std::clamp (coef, -0.96f, 0.96f) : 0.0f;
}

// GrainShifter.

void GrainShifter::prepare (double rate, double grainSeconds)
{
    length = static_cast<float> (rate * grainSeconds);
    const std::uint32_t least = 2u * static_cast<std::uint32_t> (static_cast<int> (length)) + 16u;
    std::uint32_t size = 1024;
    while (size < least)
        size <<= 1;
    buffer.assign (size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
    phase = 0.0f;
}

void GrainShifter::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    phase = 0.0f;
}

float GrainShifter::next (float x, float ratio) noexcept
{
    if (buffer.empty())
        return x;
    const std::uint32_t newest = writeIndex;
    buffer[newest] = x;
    writeIndex = (writeIndex + 1) & mask;
    phase += (1.0f - ratio) / length;
    phase -= std::floor (phase);
    float p2 = phase + 0.5f;
    if (p2 >= 1.0f)
        p2 -= 1.0f;
    const auto grain = [this, newest] (float d) noexcept {
        const auto i = static_cast<std::uint32_t> (d);
        const float f = d - static_cast<float> (i);
        const std::uint32_t at = (newest - i) & mask;
        return hermite (buffer[(at + 1) & mask], buffer[at], buffer[(at - 1) & mask], buffer[(at - 2) & mask], f);
    };
    const float t1 = grain (phase * length + 3.0f);
    const float t2 = grain (p2 * length + 3.0f);
    // The two Hann windows sum to 1: sin^2 and cos^2 of the same angle.
    const float s = std::sin (static_cast<float> (kPi) * phase);
    const float w1 = s * s;
    return t1 * w1 + t2 * (1.0f - w1);
}
} // namespace qv::fx::reverb
