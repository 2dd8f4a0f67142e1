#include "engine/ParamInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine
{
namespace deep
{
const ParamPoint g_bipolarTwoOctaves[3] = { { 0, -24.0f }, { 64, 0.0f }, { 127, 24.0f } };
const ParamPoint g_bipolarPercent[3] = { { 0, -100.0f }, { 64, 0.0f }, { 127, 100.0f } };
} // namespace deep

namespace format
{
namespace
{
float between (float a, float b, float t, bool geometric)
{
    if (geometric && a > 0.0f && b > 0.0f)
        return a * std::pow (b / a, t);
    return a + (b - a) * t;
}

float fromPoints (const ParamInfo& info, float p)
{
    const ParamPoint* points = info.points;
    const unsigned count = info.pointCount;
    const bool geometric = info.curve == ParamCurve::Exponential;

    if (count == 1 || p <= (float) points[0].at)
        return points[0].value;
    if (p >= (float) points[count - 1].at)
        return points[count - 1].value;

    for (unsigned j = 0; j + 1 < count; ++j)
    {
        const float a = points[j].at, b = points[j + 1].at;
        if (a <= p && p <= b)
        {
            const float span = b - a;
            if (span <= 0.0f)
                return points[j + 1].value;
            return between (points[j].value, points[j + 1].value, (p - a) / span, geometric);
        }
    }
    // Points out of order: no segment holds the byte.
    return points[count - 1].value;
}

bool signedUnit (ParamUnit unit)
{
    return unit == ParamUnit::Decibels || unit == ParamUnit::Semitones;
}

// Removes up to `most` trailing '0' characters.
void trimZeros (char* text, int most)
{
    int length = (int) std::strlen (text);
    while (most > 0 && length > 0 && text[length - 1] == '0')
    {
        text[--length] = 0;
        --most;
    }
}

void unitText (char* out, std::size_t size, const ParamInfo& info, float w, std::uint8_t byte)
{
    switch (info.unit)
    {
        case ParamUnit::Count:
            std::snprintf (out, size, "%d", (int) byte);
            return;
        case ParamUnit::Hertz:
            writeHertz (out, size, w);
            return;
        case ParamUnit::Millis:
            if (std::fabs (w) >= 1000.0f)
                std::snprintf (out, size, "%.2f s", (double) (w / 1000.0f));
            else if (std::fabs (w) >= 100.0f)
                std::snprintf (out, size, "%.0f ms", (double) w);
            else
                std::snprintf (out, size, "%.1f ms", (double) w);
            return;
        case ParamUnit::Seconds:
            std::snprintf (out, size, "%.2f s", (double) w);
            return;
        case ParamUnit::Decibels:
            std::snprintf (out, size, "%+.1f dB", (double) w);
            return;
        case ParamUnit::Semitones:
            std::snprintf (out, size, "%+.1f st", (double) w);
            return;
        case ParamUnit::Percent:
            if (w == 0.0f || std::fabs (w) >= 10.0f)
                std::snprintf (out, size, "%.0f%%", (double) w);
            else
                std::snprintf (out, size, "%.2g%%", (double) w);
            return;
        case ParamUnit::Ratio:
            if (info.decimals < 3)
            {
                std::snprintf (out, size, "x%.2f", (double) w);
            }
            else
            {
                std::snprintf (out, size, "x%.*f", (int) info.decimals, (double) w);
                trimZeros (out, (int) info.decimals - 2);
            }
            return;
        case ParamUnit::Floored:
            std::snprintf (out, size, "%d", (int) std::floor (w));
            return;
        case ParamUnit::Rounded:
            std::snprintf (out, size, "%d", (int) std::lround (w));
            return;
    }
    // A unit no machine uses: show the value plainly.
    std::snprintf (out, size, "%.2f", (double) w);
}
} // namespace

float physical (const ParamInfo& info, std::uint8_t value)
{
    const float p = (float) (value > 127 ? 127 : value);

    if (info.points != nullptr && info.pointCount > 0)
        return fromPoints (info, p);

    const float t = p / 127.0f;
    switch (info.curve)
    {
        case ParamCurve::Power:
            return info.min + (info.max - info.min) * std::pow (t, info.exponent);
        case ParamCurve::Exponential:
            if (info.min > 0.0f && info.max > 0.0f)
                return info.min * std::pow (info.max / info.min, t);
            break;
        case ParamCurve::Linear:
            break;
    }
    return info.min + (info.max - info.min) * t;
}

std::string text (const ParamInfo& info, std::uint8_t value)
{
    auto fromText = [] (const char* t) { return std::string (t != nullptr ? t : ""); };

    if (info.fixedText != nullptr)
        return info.fixedText;
    if (info.valueTexts != nullptr)
        return fromText (info.valueTexts[value > 127 ? 127 : value]);
    if (info.choices != nullptr && info.choiceCount >= 2)
    {
        unsigned entry = ((unsigned) value * info.choiceCount) / 128u;
        if (entry > (unsigned) info.choiceCount - 1)
            entry = (unsigned) info.choiceCount - 1;
        return fromText (info.choices[entry]);
    }
    if (value == 0 && info.zeroText != nullptr)
        return info.zeroText;

    char out[32];
    // Break points replace min and max, so a pointed knob never counts as flat.
    const bool pointed = info.points != nullptr && info.pointCount > 0;
    if (info.unit == ParamUnit::Count || (! pointed && info.min == info.max))
    {
        std::snprintf (out, sizeof (out), "%d", (int) value);
        return out;
    }

    float w = physical (info, value);
    if (info.step > 0.0f)
    {
        const float q = w / info.step;
        const float rounded = std::trunc (q + (q < 0.0f ? -0.49999997f : 0.49999997f));
        w = rounded * info.step;
    }
    if (std::fabs (w) < 0.00005f)
        w = 0.0f; // also turns -0 into +0: no "-0.0" on screen

    if (info.suffix != nullptr)
    {
        const bool sign = signedUnit (info.unit);
        const float size = std::fabs (w);
        const int decimals = size >= 100.0f ? 0 : (size >= 10.0f || sign) ? 1 : 2;
        std::snprintf (out, sizeof (out), sign ? "%+.*f%s" : "%.*f%s", decimals, (double) w, info.suffix);
        return out;
    }

    unitText (out, sizeof (out), info, w, value);
    return out;
}

void writeHertz (char* buffer, std::size_t size, float hz)
{
    if (buffer == nullptr || size == 0)
        return;
    const float a = std::fabs (hz);
    if (a >= 10000.0f)
        std::snprintf (buffer, size, "%.1f kHz", (double) (hz / 1000.0f));
    else if (a >= 1000.0f)
        std::snprintf (buffer, size, "%.2f kHz", (double) (hz / 1000.0f));
    else if (a >= 100.0f)
        std::snprintf (buffer, size, "%.0f Hz", (double) hz);
    else
        std::snprintf (buffer, size, "%.1f Hz", (double) hz);
}
} // namespace format
} // namespace engine
