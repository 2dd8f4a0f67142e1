#include "fx/reverb/Flagship.h"

#include "fx/delay/DelayMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::fx::reverb
{
namespace flagship
{
namespace
{
using delay::clamp01;
using delay::flush;
using delay::kPi;
using delay::kPiF;

struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<std::array<Knob, kPageKnobs>, kPages> g_knobs { {
    { { { "LOWCUT", 0.0f },
        { "REV BLEED", 0.0f },
        { "HIGH CUT", 1.0f },
        { "PRE+", 0.0f },
        { "WIDTH", 0.5f },
        { "TILT", 0.5f },
        { "LEVEL", 0.75f },
        { "", 0.0f } } },
    { { { "B ENGINE", 0.0f },
        { "BLEND", 0.5f },
        { "ROUTE", 0.0f },
        { "XOVER", 0.411f },
        { "OFFSET", 0.0f },
        { "", 0.0f },
        { "", 0.0f },
        { "", 0.0f } } },
    { { { "RATE", 0.286f },
        { "SHAPE", 0.0f },
        { "WOBBLE", 0.0f },
        { ">SIZE", 0.5f },
        { ">TONE", 0.5f },
        { ">BLEND", 0.5f },
        { ">PAN", 0.0f },
        { "L/R", 0.5f } } },
    { { { "FREEZE", 0.0f },
        { "FADE", 0.304f },
        { "LAYER", 0.0f },
        { "DUCK", 0.0f },
        { "ATTACK", 0.158f },
        { "RELEASE", 0.541f },
        { "SOURCE", 0.0f },
        { "THRESH", 0.375f } } },
} };

constexpr std::array<const char*, 8> g_rateNames { "16 BARS", "4 BARS", "1 BAR", "1/2", "1/4", "1/8", "2 HZ", "6 HZ" };
constexpr std::array<float, 6> g_rateBeats { 64.0f, 16.0f, 4.0f, 2.0f, 1.0f, 0.5f };
constexpr std::array<const char*, 5> g_shapeNames { "SINE", "TRI", "RAMP", "S&H", "DRIFT" };

inline unsigned roundedIndex (float scale, float v) noexcept
{
    return static_cast<unsigned> (std::lround (scale * clamp01 (v)));
}

int msText (double seconds, char* buffer, std::size_t size) noexcept
{
    if (seconds < 1.0)
        return std::snprintf (buffer, size, "%.0f MS", seconds * 1000.0);
    return std::snprintf (buffer, size, "%.2f S", seconds);
}

int hzText (double hz, char* buffer, std::size_t size) noexcept
{
    if (hz >= 1000.0)
        return std::snprintf (buffer, size, "%.1f KHZ", hz / 1000.0);
    return std::snprintf (buffer, size, "%.0f HZ", hz);
}

int depthText (float v, char* buffer, std::size_t size) noexcept
{
    const auto n = static_cast<int> (std::lround ((2.0f * v - 1.0f) * 100.0f));
    if (n == 0)
        return std::snprintf (buffer, size, "0");
    return std::snprintf (buffer, size, "%+d%%", n);
}

int none (char* buffer, std::size_t size) noexcept
{
    if (size > 0)
        buffer[0] = '\0';
    return 0;
}

// The S&H value of a cycle, 0..1.
double hashUnit (std::uint64_t c) noexcept
{
    std::uint64_t h = c * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull;
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    return static_cast<double> ((h >> 11) ^ (h >> 38)) * 0x1.0p-53;
}
} // namespace

const char* pageName (Page page) noexcept
{
    switch (page)
    {
        case Page::SEND: return "SEND";
        case Page::BLEND: return "BLEND";
        case Page::MOD: return "MOD";
        case Page::HOLD: return "HOLD";
    }
    return "";
}

const char* knobName (Page page, unsigned knob) noexcept
{
    const auto p = static_cast<unsigned> (page);
    return (p < kPages && knob < kPageKnobs) ? g_knobs[p][knob].name : "";
}

bool hasKnob (Page page, unsigned knob) noexcept { return knobName (page, knob)[0] != '\0'; }

float knobDefault (Page page, unsigned knob) noexcept
{
    const auto p = static_cast<unsigned> (page);
    return (p < kPages && knob < kPageKnobs) ? g_knobs[p][knob].value : 0.0f;
}

const char* rateName (unsigned index) noexcept { return g_rateNames[std::min (index, 7u)]; }

const char* shapeName (unsigned index) noexcept { return g_shapeNames[std::min (index, 4u)]; }

float rateHz (unsigned index, float tempo) noexcept
{
    index = std::min (index, 7u);
    if (index == 6)
        return 2.0f;
    if (index == 7)
        return 6.0f;
    const float bpm = tempo > 20.0f ? tempo : 20.0f;
    return bpm / 60.0f / g_rateBeats[index];
}

float freezeSeconds (float knob) noexcept
{
    if (knob >= 0.98f)
        return 0.0f;
    const float t = clamp01 ((knob - 0.5f) / 0.48f);
    return 2.0f * std::pow (30.0f, t);
}

int valueText (Page page, unsigned knob, float value, float, char* buffer, std::size_t size) noexcept
{
    if (size == 0 || buffer == nullptr)
        return 0;
    const float v = clamp01 (value);
    const double d = v;
    switch (page)
    {
        case Page::SEND:
            switch (knob)
            {
                case 2: return v >= 0.995f ? std::snprintf (buffer, size, "OFF") : hzText (1000.0 * std::pow (20.0, d), buffer, size);
                case 3: return std::snprintf (buffer, size, "%.0f MS", 0.5 * d * d * 1000.0);
                case 4: return std::snprintf (buffer, size, "%.0f%%", 2.0 * d * 100.0);
                case 5:
                    if (std::abs (2.0f * v - 1.0f) < 0.02f)
                        return std::snprintf (buffer, size, "FLAT");
                    return std::snprintf (buffer, size, "%+.1f DB", (2.0 * d - 1.0) * 6.0);
                case 6: return std::snprintf (buffer, size, "%+.1f DB", 24.0 * d - 18.0);
                default: return none (buffer, size);
            }
        case Page::BLEND:
            switch (knob)
            {
                case 1:
                    if (v < 0.02f)
                        return std::snprintf (buffer, size, "A");
                    if (v > 0.98f)
                        return std::snprintf (buffer, size, "B");
                    return std::snprintf (buffer, size, "A%d B%d", static_cast<int> (std::lround ((1.0f - v) * 100.0f)),
                                          static_cast<int> (std::lround (v * 100.0f)));
                case 2:
                {
                    static constexpr const char* routes[] = { "PARALLEL", "SERIES", "SPLIT" };
                    return std::snprintf (buffer, size, "%s", routes[std::min (roundedIndex (2.0f, v), 2u)]);
                }
                case 3:
                {
                    const double f = 80.0 * std::pow (50.0, d);
                    if (f >= 1000.0)
                        return std::snprintf (buffer, size, "%.1f KHZ", f / 1000.0);
                    return std::snprintf (buffer, size, "%.0f HZ", f);
                }
                case 4: return std::snprintf (buffer, size, "%.0f MS", 0.25 * d * 1000.0);
                default: return none (buffer, size);
            }
        case Page::MOD:
            switch (knob)
            {
                case 0: return std::snprintf (buffer, size, "%s", rateName (roundedIndex (7.0f, v)));
                case 1: return std::snprintf (buffer, size, "%s", shapeName (roundedIndex (4.0f, v)));
                case 2:
                    if (v == 0.0f)
                        return std::snprintf (buffer, size, "0");
                    return std::snprintf (buffer, size, "%.1f CT", 20.0 * d * d);
                case 3:
                case 4:
                case 5: return depthText (v, buffer, size);
                case 6: return std::snprintf (buffer, size, "%.0f%%", d * 100.0);
                case 7:
                {
                    static constexpr const char* angles[] = { "0", "90", "180" };
                    return std::snprintf (buffer, size, "%s", angles[std::min (roundedIndex (2.0f, v), 2u)]);
                }
                default: return none (buffer, size);
            }
        case Page::HOLD:
            switch (knob)
            {
                case 0:
                    if (v < 0.5f)
                        return std::snprintf (buffer, size, "OFF");
                    if (v >= 0.98f)
                        return std::snprintf (buffer, size, "HOLD");
                    return msText (freezeSeconds (v), buffer, size);
                case 1: return msText (0.02 * std::pow (200.0, d), buffer, size);
                case 2:
                    if (v == 0.0f)
                        return std::snprintf (buffer, size, "CLOSED");
                    return std::snprintf (buffer, size, "%.0f%%", d * 100.0);
                case 3: return std::snprintf (buffer, size, "%.0f%%", d * 100.0);
                case 4: return msText (0.2 * d * d, buffer, size);
                case 5: return msText (0.02 * std::pow (150.0, d), buffer, size);
                case 6:
                {
                    const unsigned n = roundedIndex (8.0f, v);
                    if (n == 0)
                        return std::snprintf (buffer, size, "SELF");
                    return std::snprintf (buffer, size, "T%u", std::min (n, 8u));
                }
                case 7: return std::snprintf (buffer, size, "%.0f DB", 48.0 * d - 48.0);
                default: return none (buffer, size);
            }
    }
    return none (buffer, size);
}

bool sendActive (const Knobs& knobs) noexcept
{
    const auto& v = knobs.values;
    return ! (v[HIGH_CUT] >= 0.995f && v[PRE_PLUS] == 0.0f && v[WIDTH] == 0.5f && v[TILT] == 0.5f && v[LEVEL] == 0.75f);
}

bool modActive (const Knobs& knobs) noexcept
{
    const auto& v = knobs.values;
    return v[WOBBLE] > 0.0f || v[MOD_SIZE] != 0.5f || v[MOD_TONE] != 0.5f || v[MOD_BLEND] != 0.5f || v[MOD_PAN] > 0.0f;
}

// Lateness.

void Lateness::prepare (double rate, double longestSeconds)
{
    sampleRate = rate;
    const double frames = (longestSeconds + 0.01) * rate;
    left.prepare (rate, frames);
    right.prepare (rate, frames);
    for (auto* reader : { &readLeft, &readRight })
    {
        reader->sampleRate = rate;
        reader->fadeSamples = static_cast<float> (std::max (0.06 * rate, 1.0));
    }
    step = static_cast<float> (1.0 / (0.04 * rate));
    reset();
}

void Lateness::reset() noexcept
{
    left.clear();
    right.clear();
    on = delay >= 1.0;
    gain = on ? 1.0f : 0.0f;
    warm = 0;
    readLeft.settle (std::max (delay, 1.0));
    readRight.settle (std::max (delay, 1.0));
}

void Lateness::set (float seconds) noexcept
{
    const double d = std::max (static_cast<double> (seconds) * sampleRate, 0.0);
    delay = d;
    if (! (d >= 1.0))
    {
        on = false;
        return;
    }
    if (! on && gain <= 0.0f)
    {
        left.clear();
        right.clear();
        readLeft.settle (d);
        readRight.settle (d);
        warm = 0;
    }
    on = true;
    const double jump = 0.002 * sampleRate;
    for (auto* reader : { &readLeft, &readRight })
    {
        if (std::abs (d - reader->delay) >= jump)
        {
            if (reader->fading())
            {
                reader->pendingDelay = d;
                reader->hasPending = true;
            }
            else
                reader->start (d);
        }
        else if (reader->fading() && reader->hasPending)
            reader->pendingDelay = d;
        else
            reader->delay = d;
    }
}

void Lateness::process (float* l, float* r, unsigned frames) noexcept
{
    if (! on && gain <= 0.0f)
        return;
    for (unsigned i = 0; i < frames; ++i)
    {
        const float xl = l[i];
        const float xr = r[i];
        left.write (xl);
        right.write (xr);
        const float dl = readLeft.read (left, 0.0);
        const float dr = readRight.read (right, 0.0);
        if (gain <= 0.0f && on && static_cast<double> (warm) < delay + 8.0)
        {
            ++warm;
            continue;
        }
        gain = on ? std::min (gain + step, 1.0f) : std::max (gain - step, 0.0f);
        if (gain >= 1.0f)
        {
            l[i] = dl;
            r[i] = dr;
        }
        else if (gain > 0.0f)
        {
            const float c = std::cos (gain * kPiF * 0.5f);
            const float s = std::sin (gain * kPiF * 0.5f);
            l[i] = xl * c + dl * s;
            r[i] = xr * c + dr * s;
        }
    }
}

// HighCutFilter.

void HighCutFilter::prepare (double rate) noexcept
{
    for (auto& s : sections)
        s.sampleRate = rate;
    fadeStep = static_cast<float> (1.0 / (0.03 * rate));
    glide = static_cast<float> (1.0 - std::exp (-16.0 / (0.03 * rate)));
    reset();
}

void HighCutFilter::reset() noexcept
{
    current = target;
    fade = on ? 1.0f : 0.0f;
    counter = 0;
    for (auto& s : sections)
        s.s1 = s.s2 = 0.0f;
    coefficients();
}

void HighCutFilter::coefficients() noexcept
{
    for (auto& s : sections)
    {
        const double f = std::min (static_cast<double> (current), 0.49 * s.sampleRate);
        s.g = static_cast<float> (std::tan (kPi * (f > 5.0 ? f : 5.0) / s.sampleRate));
        s.a1 = 1.0f / ((s.k + s.g) * s.g + 1.0f);
        s.a2 = s.g * s.a1;
    }
}

void HighCutFilter::set (float knob) noexcept
{
    if (! (knob < 0.995f))
    {
        on = false;
        return;
    }
    target = 1000.0f * std::pow (20.0f, clamp01 (knob));
    if (! on && fade <= 0.0f)
    {
        current = target;
        for (auto& s : sections)
            s.s1 = s.s2 = 0.0f;
        coefficients();
    }
    on = true;
}

void HighCutFilter::process (float* l, float* r, unsigned frames) noexcept
{
    if (! on && fade <= 0.0f)
        return;
    float* channels[2] = { l, r };
    for (unsigned i = 0; i < frames; ++i)
    {
        if ((counter++ & 15u) == 0 && current != target)
        {
            const float lc = std::log (current);
            const float next = std::exp (lc + (std::log (target) - lc) * glide);
            current = std::abs (next - target) < 0.01f ? target : next;
            coefficients();
        }
        fade = on ? std::min (fade + fadeStep, 1.0f) : std::max (fade - fadeStep, 0.0f);
        for (unsigned c = 0; c < 2; ++c)
        {
            auto& s = sections[c];
            const float x = channels[c][i];
            const float band = s.a1 * s.s1 + (x - s.s2) * s.a2;
            const float low = s.g * band + s.s2;
            s.s1 = flush (2.0f * band - s.s1);
            s.s2 = flush (2.0f * low - s.s2);
            channels[c][i] = x + (low - x) * fade;
        }
    }
}

// ModLfo.

void ModLfo::prepare (double rate) noexcept
{
    sampleRate = rate;
    coef = static_cast<float> (1.0 - std::exp (-1.0 / (0.004 * rate)));
    reset();
}

void ModLfo::reset() noexcept
{
    phase = 0.0;
    cycle = 0;
    left = right = 0.0f;
}

float ModLfo::shape (double x, std::uint64_t c) const noexcept
{
    if (x >= 1.0)
    {
        x -= 1.0;
        ++c;
    }
    switch (shapeIndex)
    {
        case 1: return static_cast<float> (x < 0.5 ? 4.0 * x - 1.0 : 3.0 - 4.0 * x);
        case 2: return static_cast<float> (2.0 * x - 1.0);
        case 3: return static_cast<float> (2.0 * hashUnit (c) - 1.0);
        case 4:
        {
            const double u = 0.5 - 0.5 * std::cos (kPi * x);
            const double a = 2.0 * hashUnit (c) - 1.0;
            const double b = 2.0 * hashUnit (c + 1) - 1.0;
            return static_cast<float> (a + u * (b - a));
        }
        default: return static_cast<float> (std::sin (2.0 * kPi * x));
    }
}

void ModLfo::next (float& l, float& r) noexcept
{
    phase += static_cast<double> (rateHz) / sampleRate;
    if (phase >= 1.0)
    {
        phase -= std::floor (phase);
        ++cycle;
    }
    const float a = shape (phase, cycle);
    const float b = shape (phase + static_cast<double> (offset), cycle);
    left += (a - left) * coef;
    right += (b - right) * coef;
    l = left;
    r = right;
}

// WetLoop.

void WetLoop::prepare (double rate)
{
    sampleRate = rate;
    const auto size = static_cast<std::size_t> (3.0 * rate);
    left.assign (size, 0.0f);
    right.assign (size, 0.0f);
    crossfade = static_cast<std::size_t> (0.25 * rate);
    reset();
}

void WetLoop::reset() noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    write = fill = start = length = position = 0;
    gain = 1.0f;
}

void WetLoop::capture (float l, float r) noexcept
{
    const std::size_t size = left.size();
    if (size == 0)
        return;
    left[write] = std::isfinite (l) ? l : 0.0f;
    right[write] = std::isfinite (r) ? r : 0.0f;
    if (++write >= size)
        write = 0;
    if (fill < size)
        ++fill;
}

void WetLoop::engage() noexcept
{
    const std::size_t size = left.size();
    if (size == 0)
        return;
    length = std::min (fill, static_cast<std::size_t> (2.5 * sampleRate));
    length = std::max (length, 2 * crossfade + 16);
    length = std::min (length, size);
    start = (size + write - length) % size;
    position = 0;
    gain = 1.0f;
}

void WetLoop::setFall (float seconds) noexcept
{
    fall = seconds <= 0.0f ? 1.0f : static_cast<float> (std::pow (10.0, -3.0 / (static_cast<double> (seconds) * sampleRate)));
}

void WetLoop::read (float& l, float& r) noexcept
{
    const std::size_t size = left.size();
    if (length == 0 || size == 0)
    {
        l = r = 0.0f;
        return;
    }
    const std::size_t at = (start + position) % size;
    float a = left[at];
    float b = right[at];
    if (position + crossfade >= length && crossfade > 0)
    {
        // The seam: the loop's head fades in under its tail.
        const std::size_t head = (start + position + crossfade - length) % size;
        const float t = static_cast<float> (position + crossfade - length) / static_cast<float> (crossfade);
        const float s = std::sin (t * kPiF * 0.5f);
        const float c = std::cos (t * kPiF * 0.5f);
        a = a * c + left[head] * s;
        b = b * c + right[head] * s;
    }
    if (++position >= length)
        position = std::min (crossfade, length - 1);
    gain = flush (gain * fall);
    l = a * gain;
    r = b * gain;
}
} // namespace flagship

flagship::Knobs::Knobs() noexcept
{
    for (unsigned p = 0; p < kPages; ++p)
        for (unsigned k = 0; k < kPageKnobs; ++k)
            values[kPageKnobs * p + k] = knobDefault (static_cast<Page> (p), k);
}
} // namespace qv::fx::reverb
