#include "fx/live/Live.h"

#include "fx/delay/Time.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace qv::fx::live
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

using KnobRow = std::array<Knob, kKnobs>;

constexpr KnobRow g_none { { { "", 0.0f }, { "", 0.0f }, { "", 0.0f }, { "", 0.0f }, { "", 0.0f }, { "", 0.0f },
                             { "", 0.0f } } };

constexpr std::array<KnobRow, kKinds> g_knobs { {
    { { { "TRIGGER", 0.16666667f }, { "HOLD", 0.8f }, { "EVOLVE", 0.2f }, { "SHIMMER", 0.3f }, { "TILT", 0.5f },
        { "CAPTURE", 0.1f }, { "FADE", 0.3f } } },
    { { { "GRAIN", 0.5f }, { "DENSITY", 0.55f }, { "PITCH", 0.0f }, { "STEREO", 0.6f }, { "SYNC", 0.75f },
        { "SPREAD", 0.125f }, { "DRIFT", 0.2f } } },
    { { { "SOURCE", 0.05f }, { "DECAY", 0.45f }, { "BRIGHT", 0.5f }, { "OCTAVES", 0.3f }, { "DRIVE", 0.5f },
        { "DETUNE", 0.15f }, { "WIDTH", 0.6f } } },
    g_none,
    g_none,
    g_none,
    { { { "TIME", 0.7346154f }, { "FEEDBK", 0.45f }, { "STEREO", 0.5f }, { "BLUR", 0.12f }, { "LOSS", 0.2f },
        { "MELT", 0.08f }, { "DRIFT", 0.5f } } },
    g_none,
    g_none,
} };

constexpr std::array<const char*, kKinds> g_kindNames { "FREEZE", "CLOUD",  "SYMPATHY", "TUNE",  "SMEAR",
                                                        "METAMORPH", "KODAMA", "ADDITIVE", "EXCITE" };

inline float clamp01 (float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

inline int percent (float v) noexcept { return static_cast<int> (std::lround (100.0f * v)); }

int empty (char* buffer, std::size_t size) noexcept
{
    if (size > 0)
        buffer[0] = '\0';
    return 0;
}
} // namespace

std::unique_ptr<Engine> make (Kind, double)
{
    return nullptr;
}

const char* kindName (Kind kind) noexcept
{
    const auto k = static_cast<unsigned> (kind);
    return k < kKinds ? g_kindNames[k] : "";
}

const char* knobName (Kind kind, unsigned knob) noexcept
{
    const auto k = static_cast<unsigned> (kind);
    return (k < kKinds && knob < kKnobs) ? g_knobs[k][knob].name : "";
}

float knobDefault (Kind kind, unsigned knob) noexcept
{
    const auto k = static_cast<unsigned> (kind);
    return (k < kKinds && knob < kKnobs) ? g_knobs[k][knob].value : 0.0f;
}

int valueText (Kind kind, unsigned knob, float value, float, char* buffer, std::size_t size) noexcept
{
    if (knobName (kind, knob)[0] == '\0')
        return empty (buffer, size);
    const float v = clamp01 (value);
    if (kind == Kind::KODAMA && knob == 0)
    {
        // The delay stage's TIME: a free time or a tempo division.
        if (v < 0.4f)
        {
            const float ms = delay::freeMilliseconds (v);
            return std::snprintf (buffer, size, ms < 10.0f ? "%.2f ms" : "%.1f ms", static_cast<double> (ms));
        }
        return std::snprintf (buffer, size, "%s", delay::divisionName (static_cast<unsigned> (delay::divisionFor (v, -1))));
    }
    if (kind == Kind::KODAMA && knob == 1)
        return std::snprintf (buffer, size, v >= 0.965f ? "SING %d%%" : "%d%%", percent (v));
    return std::snprintf (buffer, size, "%d%%", percent (v));
}

float kodamaExtraDefault (unsigned extra) noexcept
{
    return extra == 0 ? 0.5f : 0.0f;
}

int kodamaExtraText (unsigned extra, float value, char* buffer, std::size_t size) noexcept
{
    const float v = clamp01 (value);
    switch (extra)
    {
        case 0:
        {
            // SHIMMER: an interval up to two octaves, whole semitones.
            const long n = std::lround (24.0f * v);
            if (n == 0)
                return std::snprintf (buffer, size, "0 ST");
            if (n % 12 == 0)
                return std::snprintf (buffer, size, "%ld OCT", n / 12);
            return std::snprintf (buffer, size, "%ld ST", n);
        }
        case 1:
            return std::snprintf (buffer, size, "%d%%", percent (v));
        case 2:
            return std::snprintf (buffer, size, v >= 0.5f ? "HELD" : "OFF");
        default:
            return empty (buffer, size);
    }
}
} // namespace qv::fx::live
