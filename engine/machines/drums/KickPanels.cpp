// The KICK's knob tables: its DECAY and PITCH panels, the RISE texts, the faces
// per body model, and the pure functions that read the DECAY and PITCH knobs.

#include "engine/machines/drums/DrumPanels.h"
#include "engine/machines/drums/Kick.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace engine
{
namespace kick
{
namespace
{
constexpr ParamPoint g_tailDb[3] = { { 0, -36.57143f }, { 64, 0.0f }, { 127, 6.0f } };
constexpr ParamPoint g_startDb[3] = { { 0, -24.0f }, { 64, -12.0f }, { 127, 0.0f } };
constexpr ParamPoint g_glideSemitones[3] = { { 0, -12.0f }, { 64, 0.0f }, { 127, 12.0f } };

const char* const g_noChoice[2] = { "", "" };

constexpr ParamInfo blank()
{
    return { .name = "", .help = "", .unit = ParamUnit::Count, .curve = ParamCurve::Linear, .choices = g_noChoice, .choiceCount = 2 };
}

// Wide 16-18 hold MONO state and are shown by no panel.
constexpr ParamInfo state()
{
    return { .unit = ParamUnit::Count, .curve = ParamCurve::Linear };
}

// A half-way value rounded away from zero, as the RISE texts show it.
int roundAway (float x)
{
    return (int) std::lround (x);
}

const ParamInfo& record (unsigned index)
{
    static const ParamInfo none {};
    if (index < 8)
        return bodyPanel()[index];
    if (index < 16)
        return attackPanel()[index - 8];
    if (index < 24)
        return decayPanel()[index - 16];
    if (index < 32)
        return pitchPanel()[index - 24];
    return none;
}
} // namespace

const char* const* riseTexts()
{
    struct Texts
    {
        char text[128][16];
        const char* pointers[128];
    };
    // Filled in place (the pointers point into the texts), once, under the
    // guard of `made`.
    static Texts texts {};
    static const bool made = []
    {
        Texts& t = texts;
        for (int v = 0; v < 128; ++v)
        {
            if (v == 64)
                std::snprintf (t.text[v], sizeof (t.text[v]), "NONE");
            else if (v > 64)
            {
                const float ms = riseMsOf ((std::uint8_t) v);
                std::snprintf (t.text[v], sizeof (t.text[v]), ms >= 100.0f ? "%.0f ms" : "%.1f ms", (double) ms);
            }
            else
                std::snprintf (t.text[v], sizeof (t.text[v]), "LATE %dms", roundAway ((float) (64 - v) * 0.625f));
            t.pointers[v] = t.text[v];
        }
        return true;
    }();
    (void) made;
    return texts.pointers;
}

const ParamInfo* decayPanel()
{
    static const ParamInfo infos[8] = {
        state(),
        state(),
        state(),
        { .name = "FALL", .help = "how long the body takes to fall from full to TAIL, after the front", .unit = ParamUnit::Millis,
          .min = 20.0f, .max = 400.0f, .curve = ParamCurve::Exponential },
        { .name = "TAIL", .help = "the level the body falls to and then holds until LENGTH: 0 dB is no fall",
          .unit = ParamUnit::Decibels, .min = -36.57143f, .max = 6.0f, .curve = ParamCurve::Linear, .points = g_tailDb,
          .pointCount = 3, .zeroText = "NONE" },
        { .name = "START", .help = "where a RISE starts from, under full: -12 dB at the centre, 0 dB is no rise",
          .unit = ParamUnit::Decibels, .min = -24.0f, .max = 0.0f, .curve = ParamCurve::Linear, .points = g_startDb,
          .pointCount = 3 },
        blank(),
        { .name = "RISE",
          .help = "the body's attack: over the centre how long it takes to come up to full, under it how late it starts; NONE at "
                  "the centre",
          .unit = ParamUnit::Millis, .curve = ParamCurve::Linear, .valueTexts = riseTexts() },
    };
    return infos;
}

const ParamInfo* pitchPanel()
{
    static const ParamInfo infos[8] = {
        { .name = "GLIDE",
          .help = "a second, slower pitch glide after the fall, in semitones: down under the centre, up over it, none at it",
          .unit = ParamUnit::Semitones, .min = -12.0f, .max = 12.0f, .curve = ParamCurve::Linear, .points = g_glideSemitones,
          .pointCount = 3 },
        { .name = "TIME", .help = "how long GLIDE takes to arrive, from where the body starts", .unit = ParamUnit::Millis,
          .min = 40.0f, .max = 1000.0f, .curve = ParamCurve::Exponential },
        blank(),
        blank(),
        blank(),
        blank(),
        blank(),
        blank(),
    };
    return infos;
}

const ParamInfo* faces (unsigned step)
{
    using Face = std::array<ParamInfo, 32>;
    static const std::array<Face, 9> all = []
    {
        std::array<Face, 9> made {};
        for (unsigned s = 0; s < 9; ++s)
        {
            const unsigned model = bodyOfChoice (s);
            for (unsigned i = 0; i < 32; ++i)
            {
                made[s][i] = record (i);
                if (! bodyReads (model, i))
                    made[s][i].fixedText = i == 8 ? "BUILT-IN" : "-";
            }
        }
        return made;
    }();
    return all[std::min (step, 8u)].data();
}

unsigned bodyOfChoice (unsigned step) noexcept
{
    if (step == 0)
        return bodyCircuit;
    if (step <= 7)
        return step;
    return bodyMono;
}

unsigned choiceOfBody (unsigned model) noexcept
{
    if (model == bodyNone || model == bodyCircuit)
        return 0;
    if (model == bodyMono)
        return 8;
    if (model >= bodyPunch && model <= bodyVod)
        return model;
    return 7;
}

bool bodyReads (unsigned model, unsigned index) noexcept
{
    static constexpr std::uint8_t vod[] = { 5, 7, 8, 10, 12, 13, 14, 21, 23, 24, 25 };
    static constexpr std::uint8_t pi[] = { 2, 4, 8, 11, 12, 13, 14, 21, 23, 24, 25 };
    static constexpr std::uint8_t circuit[] = { 5, 8, 10, 11, 12, 14, 15, 21, 23, 24, 25 };
    auto listed = [index] (const auto& list) { return std::find (std::begin (list), std::end (list), index) != std::end (list); };
    switch (model)
    {
        case bodyVod: return ! listed (vod);
        case bodyPi: return ! listed (pi);
        case bodyCircuit: return ! listed (circuit);
        case bodyMono: return index != 8;
        default: return true;
    }
}

float riseMsOf (std::uint8_t value) noexcept
{
    if (value < 65)
        return 0.0f;
    return 3.0f * std::pow (50.0f, (float) (std::min<int> (value, 127) - 64) / 63.0f);
}

float lateMsOf (std::uint8_t value) noexcept
{
    if (value > 63)
        return 0.0f;
    return (float) roundAway ((float) (64 - value) * 0.625f);
}

float startDbOf (std::uint8_t value) noexcept
{
    return value == 64 ? -12.0f : format::physical (decayPanel()[5], value);
}

float glideSemitonesOf (std::uint8_t value) noexcept
{
    return value == 64 ? 0.0f : format::physical (pitchPanel()[0], value);
}

float glideMsOf (std::uint8_t value) noexcept
{
    return format::physical (pitchPanel()[1], value);
}

Decay decayOf (const Wide& wide) noexcept
{
    Decay d;
    const std::uint8_t rise = wide[23];
    if (rise >= 65)
    {
        d.rise = riseMsOf (rise) * 0.001f;
        d.late = 0.0f;
    }
    else
    {
        d.rise = 0.0f;
        d.late = lateMsOf (rise) * 0.001f;
    }
    d.start = startDbOf (wide[21]);
    // With TAIL at its centre the hit does not fall, whatever FALL says.
    if (wide[20] != 64)
    {
        d.fall = format::physical (decayPanel()[3], wide[19]) * 0.001f;
        d.noTail = wide[20] == 0;
        d.tail = d.noTail ? -60.0f : format::physical (decayPanel()[4], wide[20]);
    }
    return d;
}

kickdecay::Glide glideOf (const Wide& wide, float sampleRate) noexcept
{
    kickdecay::Glide g;
    const float semitones = glideSemitonesOf (wide[24]);
    if (wide[24] == 64 || semitones == 0.0f)
        return g;
    g.ratio = semitones * kickdecay::kLnSemitone;
    g.length = std::max (8.0f, glideMsOf (wide[25]) * 0.001f * sampleRate);
    return g;
}
} // namespace kick
} // namespace engine
