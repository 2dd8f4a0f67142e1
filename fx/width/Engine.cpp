#include "fx/width/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::fx::width
{
namespace
{
constexpr double kPi = 3.141592653589793;

float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
float smoothstep (float x) noexcept { return (3.0f - 2.0f * x) * x * x; }

// |H|^2 of a second-order Butterworth-type high-pass section with quality q.
double sectionPower (double omega, double q) noexcept
{
    const double o2 = omega * omega;
    const double m = o2 / std::sqrt ((1.0 - o2) * (1.0 - o2) + (omega / q) * (omega / q));
    return m * m;
}

struct Line
{
    double ms;
    std::uint32_t length;
    float gain;
};

constexpr std::array<Line, Decorrelator::kSections> g_lines { {
    { 0.162, 128, 0.55f },
    { 0.340, 128, 0.60f },
    { 0.284, 128, 0.66f },
    { 0.551, 128, 0.33f },
    { 0.345, 128, 0.28f },
    { 2.822, 1024, 0.10f },
    { 2.531, 1024, 0.11f },
    { 3.341, 1024, 0.10f },
    { 3.559, 1024, 0.10f },
} };
} // namespace

float widthOfKnob (float knob) noexcept
{
    const float k = std::clamp (finite (knob), 0.0f, 1.0f);
    const float o = k - 0.5f;
    if (std::abs (o) < 0.02f)
        return 1.0f;
    const float w = 1.0f + std::copysign ((std::abs (o) - 0.02f) / 0.48f, o);
    return std::clamp (w, 0.0f, 2.0f);
}

float knobOfWidth (float width) noexcept
{
    const float w = std::clamp (finite (width), 0.0f, 2.0f);
    if (w == 1.0f)
        return 0.5f;
    return 0.5f + std::copysign (std::abs (w - 1.0f) * 0.48f + 0.02f, w - 1.0f);
}

float monoHzOfKnob (float knob) noexcept
{
    const float k = std::clamp (finite (knob), 0.0f, 1.0f);
    if (k < 0.02f)
        return 0.0f;
    return 40.0f * std::pow (12.5f, (k - 0.02f) / 0.98f);
}

float knobOfMonoHz (float hz) noexcept
{
    const float f = finite (hz);
    if (f <= 0.0f)
        return 0.0f;
    const float h = std::clamp (f, 40.0f, 500.0f);
    return 0.02f + 0.98f * std::log (h / 40.0f) / std::log (12.5f);
}

std::string widthText (float width)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.0f%%", static_cast<double> (std::clamp (finite (width), 0.0f, 2.0f) * 100.0f));
    return text;
}

std::string monoText (float hz)
{
    const float f = finite (hz);
    if (f <= 0.0f)
        return "OFF";
    char text[32];
    std::snprintf (text, sizeof text, "%.0f HZ", static_cast<double> (f));
    return text;
}

float sideGainAt (const Settings& settings, float hz) noexcept
{
    double gain = std::clamp (finite (settings.width), 0.0f, 2.0f);
    const float mono = finite (settings.monoHz);
    if (mono > 0.0f)
    {
        const double corner = std::max (1.2 * mono, 1.0);
        const double omega = std::max (static_cast<double> (finite (hz)) / corner, 1e-6);
        gain *= sectionPower (omega, 0.541196100146197) * sectionPower (omega, 1.3065629648763766);
    }
    return static_cast<float> (gain);
}

float madeGainAt (const Settings& settings, float hz) noexcept
{
    const float w = finite (settings.width);
    if (w <= 1.0f)
        return 0.0f;
    const double corner = std::max (1.6666666 * finite (settings.monoHz), 200.0);
    const double omega = std::max (static_cast<double> (finite (hz)) / corner, 1e-6);
    return static_cast<float> (sectionPower (omega, 0.7071067811865476) * (std::min (w, 2.0f) - 1.0f) / 2.0);
}

void HighPass::setCorner (double hz, double sampleRate) noexcept
{
    const double f = std::min (std::max (std::isfinite (hz) ? hz : 5.0, 5.0), 0.45 * sampleRate);
    const double w0 = 2.0 * kPi * f / sampleRate;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    const std::array<double, 2> qs = sections == 4 ? std::array<double, 2> { 0.5411961, 1.3065630 }
                                                   : std::array<double, 2> { 0.70710678, 0.70710678 };
    for (std::size_t s = 0; s < 2; ++s)
    {
        const double alpha = sw / (2.0 * qs[s]);
        const double norm = 1.0 + alpha;
        coefs[s].b0 = coefs[s].b2 = (1.0 + cw) / 2.0 / norm;
        coefs[s].b1 = -(1.0 + cw) / norm;
        coefs[s].a1 = -2.0 * cw / norm;
        coefs[s].a2 = (1.0 - alpha) / norm;
    }
}

void HighPass::clear() noexcept
{
    s1.fill (0.0);
    s2.fill (0.0);
}

double HighPass::run (double x) noexcept
{
    double y = x;
    for (std::uint32_t j = 0; j < sections && j < 4; ++j)
    {
        const Set& c = coefs[j % 2];
        const double v = c.b0 * y + s1[j];
        s1[j] = c.b1 * y - c.a1 * v + s2[j];
        s2[j] = c.b2 * y - c.a2 * v;
        y = v;
    }
    return y;
}

void Decorrelator::prepare (double sampleRate) noexcept
{
    std::uint32_t offset = 0;
    for (unsigned s = 0; s < kSections; ++s)
    {
        start[s] = offset;
        length[s] = g_lines[s].length;
        offset += g_lines[s].length;
        const auto d = static_cast<long> (std::lround (g_lines[s].ms * 0.001 * sampleRate));
        delay[s] = static_cast<std::uint32_t> (std::clamp (d, 1L, static_cast<long> (length[s]) - 1));
        gain[s] = g_lines[s].gain;
    }
    clear();
}

void Decorrelator::clear() noexcept
{
    buffer.fill (0.0f);
    write.fill (0);
}

float Decorrelator::tick (float x) noexcept
{
    for (unsigned s = 0; s < kSections; ++s)
    {
        float* line = buffer.data() + start[s];
        const std::uint32_t len = length[s];
        const std::uint32_t w = write[s];
        const float d = line[w >= delay[s] ? w - delay[s] : w + len - delay[s]];
        float v = x + gain[s] * d;
        if (std::abs (v) < 1e-20f)
            v = 0.0f;
        line[w] = v;
        x = d - gain[s] * v;
        write[s] = w + 1 < len ? w + 1 : 0;
    }
    return x;
}

Engine::Engine() noexcept
{
    prepare (48000.0);
}

void Engine::prepare (double rate) noexcept
{
    sampleRate = std::clamp (std::isfinite (rate) ? rate : 48000.0, 8000.0, 192000.0);
    const double fs = sampleRate;
    widthGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.008 * fs)));
    monoStep = static_cast<float> (1.0 / (0.02 * fs));
    madeStep = static_cast<float> (1.0 / (0.01 * fs));
    cornerGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.02 * fs)));
    tailLength = static_cast<int> (std::floor (0.04 * fs));
    decorrelator.prepare (fs);
    sideFilter.sections = 4;
    madeFilter.sections = 2;
    reset();
}

void Engine::set (const Settings& settings) noexcept
{
    widthTarget = std::isfinite (settings.width) ? std::clamp (settings.width, 0.0f, 2.0f) : 1.0f;
    monoTarget = std::isfinite (settings.monoHz) && settings.monoHz > 0.0f ? std::clamp (settings.monoHz, 40.0f, 500.0f)
                                                                          : 0.0f;
    if ((widthTarget != 1.0f || monoTarget > 0.0f) && idle)
    {
        idle = false;
        tick = 0;
    }
}

void Engine::reset() noexcept
{
    width1 = width2 = std::clamp (widthTarget, 0.0f, 2.0f);
    cornersMoving = false;
    sideFilter.clear();
    madeFilter.clear();
    decorrelator.clear();
    monoOn = monoTarget > 0.0f;
    monoFade = monoOn ? 1.0f : 0.0f;
    monoCorner = monoCornerTarget = monoTarget > 0.0f ? 1.2f * monoTarget : 40.0f;
    madeCorner = madeCornerTarget = std::max (200.0f, 1.6666666f * monoTarget);
    sideFilter.setCorner (monoCorner, sampleRate);
    madeFilter.setCorner (madeCorner, sampleRate);
    madeOn = widthTarget > 1.0f;
    madeFade = madeOn ? 1.0f : 0.0f;
    tail = 0;
    tick = 0;
    idle = widthTarget == 1.0f && monoTarget <= 0.0f;
}

void Engine::control() noexcept
{
    if (monoTarget > 0.0f)
    {
        monoCornerTarget = 1.2f * monoTarget;
        if (! monoOn)
        {
            monoCorner = monoCornerTarget;
            sideFilter.clear();
            sideFilter.setCorner (monoCorner, sampleRate);
            monoOn = true;
        }
    }
    else
    {
        monoCornerTarget = monoCorner;
        if (monoFade <= 0.0f)
            monoOn = false;
    }
    madeCornerTarget = std::max (200.0f, 1.6666666f * monoTarget);
    cornersMoving = monoCorner != monoCornerTarget || madeCorner != madeCornerTarget;
    idle = widthTarget == 1.0f && monoTarget <= 0.0f && width1 == 1.0f && width2 == 1.0f && monoFade <= 0.0f
           && ! madeOn;
}

void Engine::glideCorners() noexcept
{
    auto glide = [this] (float& corner, float target, HighPass& filter)
    {
        if (corner == target)
            return;
        corner *= std::pow (target / corner, cornerGlide);
        if (std::abs (corner - target) < 0.01f)
            corner = target;
        filter.setCorner (corner, sampleRate);
    };
    glide (monoCorner, monoCornerTarget, sideFilter);
    glide (madeCorner, madeCornerTarget, madeFilter);
    cornersMoving = monoCorner != monoCornerTarget || madeCorner != madeCornerTarget;
}

void Engine::run (float& left, float& right) noexcept
{
    if (tick == 0)
        control();
    tick = (tick + 1) % 8;
    if (cornersMoving)
        glideCorners();

    width1 += (widthTarget - width1) * widthGlide;
    if (std::abs (width1 - widthTarget) < 1e-4f)
        width1 = widthTarget;
    width2 += (width1 - width2) * widthGlide;
    if (std::abs (width2 - width1) < 1e-4f)
        width2 = width1;
    const float w = width2;

    if (monoTarget > 0.0f && monoOn)
        monoFade = std::min (monoFade + monoStep, 1.0f);
    else
        monoFade = std::max (monoFade - monoStep, 0.0f);

    float side = (left - right) * 0.5f;
    if (monoFade > 0.0f)
    {
        const auto high = static_cast<float> (sideFilter.run (side));
        side += (high - side) * smoothstep (monoFade);
    }
    const float made = w > 1.0f ? (w - 1.0f) * 0.5f : 0.0f;
    side *= w;
    const float mid = (left + right) * 0.5f;

    if (widthTarget > 1.0f || made > 0.0f)
    {
        if (! madeOn)
        {
            madeFade = 0.0f;
            madeOn = true;
        }
        tail = tailLength;
    }
    if (madeOn)
    {
        madeFade = std::min (madeFade + madeStep, 1.0f);
        const auto high = static_cast<float> (madeFilter.run (mid * smoothstep (madeFade)));
        side += decorrelator.tick (high) * made;
        if (widthTarget <= 1.0f && made <= 0.0f && --tail <= 0)
        {
            madeOn = false;
            decorrelator.clear();
            madeFilter.clear();
        }
    }

    left = mid + side;
    right = mid - side;
}

void Engine::process (float* left, float* right, std::uint32_t count) noexcept
{
    for (std::uint32_t i = 0; i < count && ! idle; ++i)
        run (left[i], right[i]);
}
} // namespace qv::fx::width
