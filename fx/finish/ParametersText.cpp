// Value texts of the older layout's knobs and of the front panel.

#include "fx/finish/Parameters.h"

#include "fx/finish/Dynamics.h"
#include "fx/finish/Eq.h"
#include "fx/finish/SteepPass.h"
#include "fx/live/Space.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::fx::finish
{
namespace
{
float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
float clamp01 (float x) noexcept { return std::clamp (finite (x), 0.0f, 1.0f); }

// One value printed into at most 31 characters.
std::string formatted (const char* format, double value)
{
    char text[32];
    std::snprintf (text, sizeof text, format, value);
    return text;
}

std::string hertz (float h)
{
    if (h < 1000.0f)
        return formatted ("%.0f HZ", h);
    if (h < 10000.0f)
        return formatted ("%.2f KHZ", h / 1000.0);
    return formatted ("%.1f KHZ", h / 1000.0);
}

std::string percent (float p) { return formatted ("%.0f%%", 100.0 * p); }

std::string decibels (float d)
{
    if (std::abs (d) < 0.05f)
        return "0.0 DB";
    return formatted (d > 0.0f ? "+%.1f DB" : "%.1f DB", d);
}

std::string time (float ms)
{
    if (ms < 1.0f)
        return formatted ("%.2f MS", ms);
    if (ms < 10.0f)
        return formatted ("%.1f MS", ms);
    if (ms < 1000.0f)
        return formatted ("%.0f MS", ms);
    return formatted ("%.2f S", ms / 1000.0);
}

unsigned nearestChoice (float v, float top) noexcept
{
    return static_cast<unsigned> (std::floor (std::clamp (finite (v), 0.0f, top) + 0.5f));
}

std::string sweepText (float x)
{
    const float s = 7.0f * x;
    const auto place = static_cast<unsigned> (std::floor (s));
    const float r = s - static_cast<float> (place);
    const std::string here { nameOf (sweepModel (place)) };
    if (r < 0.2f || place >= 7)
        return here;
    const std::string next { nameOf (sweepModel (place + 1)) };
    if (r > 0.8f)
        return next;
    return here + ">" + next;
}
} // namespace

std::string valueText (const Parameters& parameters, unsigned k)
{
    if (k >= kKnobs)
        return {};
    const float v = finite (parameters.knobs[k]);
    const float x = clamp01 (v);
    const auto compressor = static_cast<DynamicsModel> (choiceOf (parameters.knobs[0], 8));
    const auto equaliser = static_cast<EqModel> (choiceOf (parameters.knobs[16], 3));

    switch (k)
    {
        case 0: return std::string { nameOf (compressor) };
        case 2: return time (attackMs (compressor, v));
        case 3: return time (releaseMs (compressor, v));
        case 6:
        {
            const auto n = static_cast<unsigned> (std::floor (9.0f * x));
            return n == 0 ? "OFF" : "T" + std::to_string (std::min (n, 8u));
        }
        case 7:
        case 20: return v < 0.02f ? "OFF" : hertz (cutFrequencyOf (v));
        case 8: return std::string { nameOf (static_cast<ColorModel> (choiceOf (v, 8))) };
        case 10:
        case 11:
        {
            const float n = std::round ((v - 0.5f) * 200.0f);
            if (n == 0.0f)
                return "0";
            return formatted (n > 0.0f ? "+%.0f%%" : "%.0f%%", n);
        }
        case 15: return decibels (30.0f * x - 18.0f);
        case 16: return std::string { nameOf (static_cast<EqModel> (choiceOf (v, 3))) };
        case 17: return hertz (frequencyOf (v));
        case 18: return decibels ((x - 0.5f) * 30.0f);
        case 19: return formatted ("%.2f", qOf (equaliser, v));
        case 21: return decibels ((x - 0.5f) * 12.0f);
        case 23: return decibels (volumeDbOf (v));
        default: return formatted ("%.0f%%", 100.0 * v);
    }
}

std::string frontValueText (const Front& given, unsigned i)
{
    if (i >= kFront)
        return {};
    Front f = given;
    for (auto& value : f)
        value = finite (value);
    const float v = f[i];
    const float x = clamp01 (v);
    const float type = f[9];
    const bool space = type >= 7.5f;

    switch (i)
    {
        case 0: return x < 0.02f ? "OFF" : hertz (frontHpfHz (x));
        case 1:
        case 23: return percent (v);
        case 2: return sweepText (x);
        case 3:
        case 26:
        case 40: return decibels (15.0f * centred (v));
        case 4:
        case 27:
        case 41: return hertz (frontFrequencyHz (x));
        case 5:
        case 28:
        case 42: return formatted ("%.1f", frontQ (x));
        case 6:
        case 13: return v <= 0.0f ? "OFF" : percent (v);
        case 7:
        {
            const float db = frontVolumeDb (x);
            return x <= 0.004f || db <= -119.0f ? "OFF" : decibels (db);
        }
        case 8:
        {
            const auto n = static_cast<unsigned> (std::floor (std::clamp (v, 0.0f, 8.0f)));
            return n == 0 ? "OFF" : "T" + std::to_string (n);
        }
        case 9:
            return space ? "SPACE"
                         : std::string { nameOf (static_cast<DynamicsModel> (std::floor (std::clamp (v, 0.0f, 7.0f)))) };
        case 10: return space ? formatted ("%.1f ms", live::Space::attackMsOf (v)) : percent (v);
        case 11:
        {
            if (space)
                return v >= 0.97f ? "AUTO" : formatted ("%.0f ms", live::Space::releaseMsOf (v, false));
            const bool pump = std::floor (std::clamp (type, 0.0f, 7.0f)) == 7.0f;
            if (pump && f[8] >= 0.5f)
                return std::string { pumpDivisionName (v) };
            return v >= 0.97f ? "AUTO" : percent (v);
        }
        case 12: return space ? "KEEP " + percent (v) : percent (v);
        case 14:
        case 15: return decibels (12.0f * centred (v));
        case 16:
        {
            const float db = 48.0f * x - 12.0f;
            return decibels (std::abs (db) < 0.06f ? 0.0f : db);
        }
        case 17: return v <= 0.0005f ? "OFF" : percent (std::min (v, 1.0f));
        case 18: return formatted ("%.1f DB", 30.0f * x - 36.0f);
        case 19: return time (1000.0f * 0.05f * std::pow (200.0f, x));
        case 20:
        {
            const float u = centred (v);
            if (u == 0.0f)
                return "OFF";
            return u > 0.0f ? formatted ("UP 1:%.1f", 1.0f + 3.0f * u) : formatted ("EXP %.1f:1", 1.0f - 2.0f * u);
        }
        case 21: return formatted ("%.0f DB", 60.0f * x - 90.0f);
        case 22: return formatted ("%.1f DB", 12.0f * x - 12.0f);
        case 24: return width::widthText (width::widthOfKnob (v));
        case 25: return width::monoText (width::monoHzOfKnob (v));
        case 29:
        case 43: return std::string { nameOf (static_cast<BandType> (nearestChoice (v, 2.0f))) };
        case 30: return std::string { nameOf (static_cast<HighPassSlope> (nearestChoice (v, 2.0f))) };
        case 32: return std::string { duckRateName (nearestChoice (v, 6.0f)) };
        case 33:
        {
            const float depth = v > 0.0005f ? std::min (v, 1.0f) * 30.0f : 0.0f;
            return depth == 0.0f ? "OFF" : decibels (-depth);
        }
        case 34: return formatted ("%.0f MS", 250.0f * x);
        case 35: return formatted ("%.0f%%", 50.0f * x);
        case 36: return formatted ("%.0f%%", 100.0f * x);
        case 48:
        case 50:
        case 52: return v <= 0.0f ? "OFF" : formatted ("%.1f DB", 24.0f * std::min (v, 1.0f));
        case 49:
        case 51:
        case 53: return std::string { nameOf (static_cast<BandMode> (nearestChoice (v, 2.0f))) };
        default: return {};
    }
}
} // namespace qv::fx::finish
