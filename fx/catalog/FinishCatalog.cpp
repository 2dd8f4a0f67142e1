#include "fx/catalog/FinishCatalog.h"

#include "fx/finish/BandTools.h"
#include "fx/finish/Dynamics.h"
#include "fx/finish/SecondBand.h"
#include "fx/finish/SteepPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::fx::finish
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

constexpr std::array<Knob, kFront> g_front { {
    // SOUND
    { "HPF", 0.0f }, { "DRIVE", 0.0f }, { "TYPE", 0.14f }, { "EQ GAIN", 0.5f },
    { "EQ FREQ", 0.52f }, { "EQ Q", 0.3f }, { "COMP", 0.0f }, { "VOLUME", 0.8f },
    // DYNAMICS
    { "SC", 0.0f }, { "TYPE", 0.0f }, { "ATTACK", 0.723f }, { "RELEAS", 0.436f },
    { "CHARAC", 0.25f }, { "LIMIT", 0.0f }, { "TRANS", 0.5f }, { "SUSTN", 0.5f },
    // GAIN
    { "IN", 0.25f }, { "AUTO", 0.0f }, { "TARGET", 0.6f }, { "SPEED", 0.59982f },
    { "UPWARD", 0.5f }, { "FLOOR", 0.5f }, { "CEILING", 0.91667f }, { "MIX", 1.0f },
    // MORE
    { "WIDTH", 0.5f }, { "MONO", 0.0f }, { "EQ2 GAIN", 0.5f }, { "EQ2 FREQ", 0.3f },
    { "EQ2 Q", 0.3f }, { "EQ2 TYPE", 0.0f }, { "HPF SLP", 0.0f }, { "", 0.0f },
    // DUCK
    { "RATE", 3.0f }, { "DEPTH", 0.0f }, { "LEAD", 0.6f }, { "HOLD", 0.21f },
    { "RISE", 0.36f }, { "", 0.0f }, { "", 0.0f }, { "", 0.0f },
    // EQ3
    { "EQ3 GAIN", 0.5f }, { "EQ3 FREQ", 0.89f }, { "EQ3 Q", 0.3f }, { "EQ3 TYPE", 2.0f },
    { "", 0.0f }, { "", 0.0f }, { "", 0.0f }, { "", 0.0f },
    // BANDS
    { "EQ1 SAT", 0.0f }, { "EQ1 M/S", 0.0f }, { "EQ2 SAT", 0.0f }, { "EQ2 M/S", 0.0f },
    { "EQ3 SAT", 0.0f }, { "EQ3 M/S", 0.0f }, { "", 0.0f }, { "", 0.0f },
} };

constexpr std::array<const char*, 7> g_panels { "SOUND", "DYNAMICS", "GAIN", "MORE", "DUCK", "EQ3", "BANDS" };

constexpr std::array<const char*, 7> g_duckRates { "1/16", "1/8", "1/8D", "1/4", "1/4D", "1/2", "1/1" };

float finite (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

// The choice a stored value stands for, 0 .. last.
unsigned choiceIn (float v, unsigned last) noexcept
{
    return static_cast<unsigned> (std::lround (std::clamp (finite (v), 0.0f, static_cast<float> (last))));
}

std::string percent (float v)
{
    char buffer[16];
    std::snprintf (buffer, sizeof (buffer), "%.0f%%", static_cast<double> (std::clamp (finite (v), 0.0f, 1.0f) * 100.0f));
    return buffer;
}
} // namespace

const char* frontPanelName (unsigned page) noexcept { return page < g_panels.size() ? g_panels[page] : ""; }

const char* frontName (unsigned index) noexcept { return index < kFront ? g_front[index].name : ""; }

float frontDefault (unsigned index) noexcept { return index < kFront ? g_front[index].value : 0.0f; }

unsigned frontChoiceCount (unsigned index) noexcept
{
    switch (index)
    {
        case 8:
        case 9: return 9;
        case 32: return 7;
        case 29:
        case 30:
        case 43:
        case 49:
        case 51:
        case 53: return 3;
        default: return 0;
    }
}

Front defaultFront() noexcept
{
    Front f {};
    for (unsigned i = 0; i < kFront; ++i)
        f[i] = g_front[i].value;
    return f;
}

std::string frontValueText (const Front& front, unsigned index)
{
    if (index >= kFront)
        return {};
    const float v = finite (front[index]);
    switch (index)
    {
        case 8:
        {
            const auto n = static_cast<unsigned> (std::floor (std::clamp (v, 0.0f, 8.0f)));
            return n == 0 ? "OFF" : "T" + std::to_string (n);
        }
        case 9:
            if (v >= 7.5f)
                return "SPACE";
            return std::string { nameOf (static_cast<DynamicsModel> (std::floor (std::clamp (v, 0.0f, 7.0f)))) };
        case 29:
        case 43: return std::string { nameOf (static_cast<BandType> (choiceIn (v, 2))) };
        case 30: return std::string { nameOf (static_cast<HighPassSlope> (choiceIn (v, 2))) };
        case 32: return g_duckRates[choiceIn (v, 6)];
        case 49:
        case 51:
        case 53: return std::string { nameOf (static_cast<BandMode> (choiceIn (v, 2))) };
        default: return g_front[index].name[0] == '\0' ? std::string {} : percent (v);
    }
}
} // namespace qv::fx::finish
