#include "fx/delay/Time.h"

#include "fx/delay/DelayMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qv::fx::delay
{
namespace
{
struct Division
{
    const char* name;
    float beats;
};

constexpr std::array<Division, kDivisions> g_divisions { {
    { "1/128", 0.03125f },     { "1/64T", 1.0f / 24.0f }, { "1/64", 0.0625f },       { "1/32T", 1.0f / 12.0f },
    { "1/32", 0.125f },        { "1/16T", 1.0f / 6.0f },  { "1/16", 0.25f },         { "1/8T", 1.0f / 3.0f },
    { "1/8", 0.5f },           { "1/4T", 2.0f / 3.0f },   { "1/8D", 0.75f },         { "1/4", 1.0f },
    { "5/16", 1.25f },         { "1/2T", 4.0f / 3.0f },   { "1/4D", 1.5f },          { "7/16", 1.75f },
    { "1/2", 2.0f },           { "9/16", 2.25f },         { "5/8", 2.5f },           { "11/16", 2.75f },
    { "1/2D", 3.0f },          { "13/16", 3.25f },        { "7/8", 3.5f },           { "15/16", 3.75f },
    { "1/1", 4.0f },           { "2/1", 8.0f },
} };

// The 17 divisions of format version 40 on the current table.
constexpr std::array<unsigned, 17> g_fromV40 { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 24, 25 };

inline unsigned limited (unsigned index) noexcept { return std::min (index, kDivisions - 1); }

inline float tempoOf (float tempo) noexcept { return tempo > 20.0f ? tempo : 20.0f; }

// TIME's position over the 26 cells of the tempo range.
inline double timeCells (float value) noexcept
{
    return clamp01 ((static_cast<double> (value) - 0.4) / 0.6) * 26.0;
}
} // namespace

float divisionBeats (unsigned index) noexcept { return g_divisions[limited (index)].beats; }

const char* divisionName (unsigned index) noexcept { return g_divisions[limited (index)].name; }

unsigned divisionSixteenths (unsigned index) noexcept
{
    const double s = 4.0 * static_cast<double> (divisionBeats (index));
    const double n = std::nearbyint (s);
    return (n > 0.0 && std::abs (s - n) < 1e-4) ? static_cast<unsigned> (n) : 0u;
}

unsigned divisionFromV40 (unsigned index) noexcept { return g_fromV40[std::min (index, 16u)]; }

float timeFromV40 (float value) noexcept
{
    if (value < 0.4f)
        return value;
    const double e = std::min (std::floor (clamp01 ((static_cast<double> (value) - 0.4) / 0.6) * 17.0), 16.0);
    const unsigned cell = divisionFromV40 (static_cast<unsigned> (e));
    return static_cast<float> ((static_cast<double> (cell) + 0.5) * 0.6 / 26.0 + 0.4);
}

float freeMilliseconds (float value) noexcept
{
    return 0.15f * std::pow (399.99997f, clamp01 (value / 0.4f));
}

int divisionFor (float value, int previous) noexcept
{
    if (value < 0.4f)
        return -1;
    const double o = timeCells (value);
    if (previous >= 0 && previous < static_cast<int> (kDivisions) && o >= previous - 0.2 && o < previous + 1.2)
        return previous;
    return static_cast<int> (std::min (std::floor (o), 25.0));
}

float timeSeconds (float value, float tempo, int& division) noexcept
{
    if (value < 0.4f)
    {
        division = -1;
        return freeMilliseconds (value) * 0.001f;
    }
    division = divisionFor (value, division);
    return divisionBeats (static_cast<unsigned> (division)) * 60.0f / tempoOf (tempo);
}

int sideDivisionFor (float value, int previous) noexcept
{
    const double o = static_cast<double> (clamp01 (value)) * 27.0;
    if (previous >= -1 && previous < static_cast<int> (kDivisions) && o >= previous + 0.8 && o < previous + 2.2)
        return previous;
    return static_cast<int> (std::min (std::floor (o), 26.0)) - 1;
}

int sideText (float value, char* buffer, std::size_t size) noexcept
{
    const auto n = static_cast<unsigned> (std::floor (static_cast<double> (clamp01 (value)) * 27.0));
    if (n == 0)
        return std::snprintf (buffer, size, "SAME");
    return std::snprintf (buffer, size, "%s", divisionName (std::min (n, 26u) - 1));
}

float feedbackGain (float value) noexcept
{
    struct Point
    {
        float at, gain;
    };
    static constexpr std::array<Point, 9> points { { { 0.0f, 0.0f },
                                                     { 0.25f, 0.26f },
                                                     { 0.5f, 0.58f },
                                                     { 0.7f, 0.81f },
                                                     { 0.8f, 0.905f },
                                                     { 0.9f, 0.97f },
                                                     { 0.95f, 1.0f },
                                                     { 0.96f, 1.006f },
                                                     { 1.0f, 1.06f } } };
    const float f = clamp01 (value);
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        if (points[i].at >= f)
        {
            const Point a = points[i - 1], b = points[i];
            return a.gain + (b.gain - a.gain) * (f - a.at) / (b.at - a.at);
        }
    }
    return points.back().gain;
}

Stereo stereoFor (float value) noexcept
{
    const float x = clamp01 (value);
    Stereo s;
    if (x <= 0.5f)
    {
        s.direct = x + 0.5f;
        s.cross = 0.5f - x;
    }
    else
    {
        s.direct = 2.0f * (1.0f - x);
        s.cross = 2.0f * x - 1.0f;
    }
    s.ping = clamp01 (2.0f * (x - 0.5f));
    s.toMid = clamp01 (1.0f - 4.0f * x);
    const float sine = std::sin (kPiF * x);
    s.spread = sine * sine;
    return s;
}

double foldToFit (double seconds, double limit) noexcept
{
    while (seconds > limit && seconds > 0.001)
        seconds *= 0.5;
    return seconds;
}
} // namespace qv::fx::delay
