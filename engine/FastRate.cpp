#include "engine/FastRate.h"

#include "engine/SyncedDivisions.h"

#include <algorithm>
#include <cmath>

namespace engine::fastrate
{
const std::array<float, 9> g_simplePositions { 0.95603234f, 0.89934814f, 0.7627721f, 0.6261961f, 0.48962f,
                                                0.35304397f, 0.30907628f, 0.24277861f, 0.21646792f };

const std::array<std::uint16_t, 23> g_detentThousandths { 50,   100,  125,  200,  250,  375,  500,  625,
                                                          750,  875,  1000, 1250, 1500, 1750, 2000, 2500,
                                                          3000, 3500, 4000, 5000, 6000, 7000, 8000 };

namespace
{
constexpr double kLn160 = 5.075174;

double syncedHz (unsigned division, float tempo, float beatsPerBar) noexcept
{
    const double bars = movement::g_syncedNinetySixths[std::min (division, 21u)] / 96.0;
    const double hz = (std::max ((double) tempo, 1.0) / 60.0) / (bars * std::max ((double) beatsPerBar, 0.25));
    return std::max (hz, 0.0001);
}

double roundAway (double x) noexcept { return std::round (x); }
} // namespace

Mode modeOf (float rate) noexcept
{
    if (rate >= 2.0f)
        return Mode::ratio;
    return rate >= 0.5f ? Mode::synced : Mode::free;
}

double freeHz (float rate) noexcept
{
    return std::max (2000.0 * std::pow (0.002, 2.0 * (double) rate), 0.0001);
}

unsigned divisionOf (float rate) noexcept
{
    const double d = ((double) std::min (rate, 1.0f) - 0.5) * 2.0 * 22.0;
    return (unsigned) std::clamp ((int) d, 0, 21);
}

std::uint32_t codeOf (float rate) noexcept
{
    const auto code = (std::uint32_t) std::lround (std::clamp ((double) rate - 2.0, 0.0, 1.0) * 65535.0);
    if (code < kFirstSimpleCode)
        return std::clamp<std::uint32_t> (code, 50, 8000);
    return std::min (code, kLastSimpleCode);
}

double ratioOfCode (std::uint32_t code) noexcept
{
    if (code >= kFirstSimpleCode)
        return g_simple[std::min (code, kLastSimpleCode) - kFirstSimpleCode].ratio;
    return std::clamp<std::uint32_t> (code, 50, 8000) / 1000.0;
}

float rateOfCode (std::uint32_t code) noexcept { return (float) code / 65535.0f + 2.0f; }

double frequency (float rate, float noteHz, float tempo, float beatsPerBar) noexcept
{
    switch (modeOf (rate))
    {
        case Mode::ratio: return std::max (ratioOfCode (codeOf (rate)) * noteHz, 0.0001);
        case Mode::synced: return syncedHz (divisionOf (rate), tempo, beatsPerBar);
        case Mode::free: break;
    }
    return freeHz (rate);
}

double dialPosition (double ratio) noexcept
{
    return std::log (8.0 / std::clamp (ratio, 0.05, 8.0)) / kLn160;
}

float inMode (float rate, Mode mode, float noteHz, float tempo, float beatsPerBar) noexcept
{
    if (modeOf (rate) == mode)
        return rate;
    const double f = frequency (rate, noteHz, tempo, beatsPerBar);
    if (mode == Mode::ratio)
    {
        double r = std::clamp (f / std::max ((double) noteHz, 1.0), 0.05, 8.0);
        // The simple fractions are matched before rounding: a third rounded to
        // thousandths is 0.333, never within reach of 1/3 again.
        for (std::size_t i = 0; i < 9; ++i)
            if (std::abs (r - (double) g_simple[i].ratio) <= 0.00025)
                return rateOfCode (kFirstSimpleCode + (std::uint32_t) i);
        r = r >= 1.0 ? roundAway (r * 100.0) / 100.0 : roundAway (r * 1000.0) / 1000.0;
        r = std::clamp (r, 0.05, 8.0);
        auto code = (std::uint32_t) std::lround (r * 1000.0);
        if (code < 51)
            code = 50;
        return rateOfCode (std::min<std::uint32_t> (code, 8000));
    }
    if (mode == Mode::free)
        return (float) std::clamp (std::log (std::clamp (f, 4.0, 2000.0) / 2000.0) / std::log (0.002) * 0.5, 0.0,
                                   0.4999);
    unsigned best = 0;
    double bestDistance = 1.0e300;
    for (unsigned j = 0; j < 22; ++j)
    {
        const double distance = std::abs (std::log2 (syncedHz (j, tempo, beatsPerBar) / f));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = j;
        }
    }
    return (float) ((best + 0.5) * 0.5 / 22.0 + 0.5);
}

std::uint32_t simpleBetween (double from, double to) noexcept
{
    const bool up = to > from;
    const double a = up ? from + 0.00001 : from - 0.00001;
    const double b = up ? to + 0.00001 : to - 0.00001;
    std::uint32_t chosen = 0;
    double nearest = 1.0e300;
    auto consider = [&] (double d, std::uint32_t code) {
        const bool crossed = up ? (a < d && b >= d) : (a > d && b <= d);
        if (crossed && std::abs (d - from) < nearest)
        {
            nearest = std::abs (d - from);
            chosen = code;
        }
    };
    for (std::size_t i = 0; i < 9; ++i)
        consider (g_simplePositions[i], kFirstSimpleCode + (std::uint32_t) i);
    for (const auto t : g_detentThousandths)
        consider (dialPosition (t / 1000.0), t);
    return chosen;
}

float rateAtPosition (double position, double radius) noexcept
{
    std::uint32_t chosen = 0;
    double nearest = 1.0e300;
    auto consider = [&] (double d, std::uint32_t code) {
        const double distance = std::abs (d - position);
        if (distance <= radius && distance < nearest)
        {
            nearest = distance;
            chosen = code;
        }
    };
    for (std::size_t i = 0; i < 9; ++i)
        consider (g_simplePositions[i], kFirstSimpleCode + (std::uint32_t) i);
    for (const auto t : g_detentThousandths)
        consider (dialPosition (t / 1000.0), t);
    if (chosen != 0)
        return rateOfCode (chosen);
    double r = 8.0 * std::pow (0.00625, std::clamp (position, 0.0, 1.0));
    r = r < 1.0 ? roundAway (r * 1000.0) / 1000.0 : roundAway (r * 100.0) / 100.0;
    const auto code = (std::uint32_t) std::clamp<long> (std::lround (r * 1000.0), 50, 8000);
    return rateOfCode (code);
}

float turned (float rate, float delta, bool fine) noexcept
{
    const std::uint32_t code = codeOf (rate);
    const double ratio = ratioOfCode (code);
    if (fine)
    {
        const long ticks = std::lround (delta / 0.00078125);
        if (ticks == 0)
            return rateOfCode (code);
        return rateOfCode ((std::uint32_t) std::clamp<long> (std::lround (ratio * 1000.0) - ticks, 50, 8000));
    }
    const double p = dialPosition (ratio);
    const double target = std::clamp (p + (double) delta, 0.0, 1.0);
    const std::uint32_t c = simpleBetween (p, target);
    if (c != 0)
        return rateOfCode (c);
    return rateAtPosition (target, 0.0);
}

std::uint8_t lengthFor (float rate) noexcept
{
    if (rate < 0.5f)
        return 0;
    const double bars = movement::g_syncedNinetySixths[divisionOf (rate)] / 96.0;
    static constexpr double limits[7] = { 32, 24, 16, 12, 8, 6, 4 };
    for (int i = 0; i < 7; ++i)
        if (bars >= limits[i])
            return (std::uint8_t) (7 - i);
    return 0;
}
} // namespace engine::fastrate
