#include "fx/delay/Flagship.h"

#include "fx/delay/Catalogue.h"
#include "fx/delay/DelayMath.h"
#include "fx/delay/Time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qv::fx::delay
{
namespace
{
constexpr std::array<const char*, 4> g_media { "CLEAN", "BUCKET", "TAPE", "HEADS" };
constexpr std::array<const char*, 4> g_colours { "OFF", "PHASE", "HOLLOW", "SLITHER" };
constexpr std::array<const char*, 9> g_filters { "CLEAN", "SAT-SVF", "LADDER", "TEAR", "SNARL",
                                                 "SKEW",  "FOLD",    "BUZZ",   "PLUCK" };
constexpr std::array<const char*, 6> g_stages { "LINE", "FILTER 1", "FILTER 2", "GRIT", "PITCH", "SMEAR" };
constexpr std::array<const char*, 4> g_shapes { "LP", "BP", "HP", "NOTCH" };

inline int quarterOf (float value) noexcept
{
    return std::min (static_cast<int> (std::floor (4.0f * clamp01 (value))), 3);
}
} // namespace

const char* flagshipModeName (FlagshipMode mode) noexcept
{
    switch (mode)
    {
        case FlagshipMode::SPECTRAL: return "SPECTRAL";
        case FlagshipMode::KODAMA: return "KODAMA";
        default: return "CLEAR";
    }
}

const char* flagshipMediumName (Medium medium) noexcept
{
    const auto i = static_cast<std::size_t> (medium);
    return i < g_media.size() ? g_media[i] : "";
}

const char* flagshipColourName (Colour colour) noexcept
{
    const auto i = static_cast<std::size_t> (colour);
    return i < g_colours.size() ? g_colours[i] : "";
}

const char* flagshipFilterName (int choice) noexcept
{
    if (choice < 0)
        return "OFF";
    return g_filters[static_cast<std::size_t> (std::min (choice, 8))];
}

const char* flagshipStageName (FlagshipStage stage) noexcept
{
    const auto i = static_cast<std::size_t> (stage);
    return i < g_stages.size() ? g_stages[i] : "";
}

Medium flagshipMediumFor (float value) noexcept { return static_cast<Medium> (quarterOf (value)); }

Colour flagshipColourFor (float value) noexcept { return static_cast<Colour> (quarterOf (value)); }

int flagshipSlideFor (float value) noexcept
{
    const float x = clamp01 (value);
    return x < 0.33333334f ? 0 : (x < 0.6666667f ? 1 : 2);
}

int flagshipEvery (float value) noexcept
{
    return std::min (static_cast<int> (std::floor (8.0f * clamp01 (value))), 7) + 1;
}

int flagshipFilterModelFor (float value, int previous) noexcept
{
    const float o = 10.0f * clamp01 (value);
    if (previous >= -1 && previous <= 8)
    {
        const auto p = static_cast<float> (previous);
        if (o >= p + 1.0f - 0.2f && o < p + 2.0f + 0.2f)
            return previous;
    }
    return std::min (static_cast<int> (std::floor (o)), 9) - 1;
}

float flagshipCutoffHz (float value, float sampleRate) noexcept
{
    const float top = std::min (0.45f * sampleRate, 20000.0f);
    return 10.0f * std::pow (top / 10.0f, clamp01 (value));
}

float flagshipWalkOctaves (float value) noexcept
{
    const float a = 2.0f * (clamp01 (value) - 0.5f);
    return std::abs (a) < 0.02f ? 0.0f : 0.5f * a;
}

float flagshipOrbitBars (float value) noexcept { return 8.0f * std::exp2 (-5.0f * clamp01 (value)); }

float shiftSemitones (float value) noexcept
{
    const float a = 2.0f * (clamp01 (value) - 0.5f);
    const float m = std::abs (a);
    const float s = a > 0.0f ? 1.0f : -1.0f;
    if (m < 0.02f)
        return 0.0f;
    if (m < 0.25f)
        return s * (m - 0.02f) / 0.23f * 0.99f;
    return s * std::min (std::floor ((m - 0.25f) / 0.75f * 11.999f) + 1.0f, 12.0f);
}

float flagshipLoopReso (dual::Model model, float reso) noexcept
{
    if (model == dual::Model::CLEAN || model == dual::Model::SAT_SVF)
        return reso;
    return std::min (0.9f, reso);
}

int flagshipShapeText (float value, char* buffer, std::size_t size) noexcept
{
    const float p = 4.0f * clamp01 (value);
    const float whole = std::floor (p);
    const auto i = static_cast<std::size_t> (whole) % 4;
    const float f = p - whole;
    if (f < 0.1f)
        return std::snprintf (buffer, size, "%s", g_shapes[i]);
    if (f > 0.9f)
        return std::snprintf (buffer, size, "%s", g_shapes[(i + 1) % 4]);
    return std::snprintf (buffer, size, "%s>%s", g_shapes[i], g_shapes[(i + 1) % 4]);
}

Parameters flagshipEffective (const Parameters& p) noexcept
{
    Parameters r = p;
    if (p.model != Model::DELAY)
        return r;
    auto& k = r.knobs;
    const auto off = [&p] (FlagshipStage s) { return ! p.stages[static_cast<std::size_t> (s)]; };
    if (off (FlagshipStage::LINE))
        k[8] = k[9] = k[10] = k[11] = k[15] = 0.0f;
    if (off (FlagshipStage::FILTER1))
        k[16] = 0.05f;
    if (off (FlagshipStage::FILTER2))
        k[24] = 0.05f;
    if (off (FlagshipStage::GRIT))
    {
        k[32] = k[33] = k[35] = k[36] = 0.0f;
        k[34] = 0.5f;
    }
    if (off (FlagshipStage::PITCH))
        k[47] = 0.0f;
    if (off (FlagshipStage::SMEAR))
        k[48] = k[51] = k[52] = 0.0f;
    return r;
}

Parameters played (const Parameters& p) noexcept
{
    const float mode = p.knobs[56];
    if (p.model != Model::DELAY || ! (mode >= 1.0f / 3.0f))
        return p;
    Parameters r = p;
    if (mode < 2.0f / 3.0f)
    {
        r.model = Model::SPECTRAL;
        for (unsigned e = 0; e < kKnobs; ++e)
        {
            const int q = flagshipSpectralPlace (e);
            if (q >= 0)
                r.knobs[static_cast<std::size_t> (q)] = p.knobs[e];
        }
        const float time = p.knobs[1];
        double seconds;
        if (time < 0.4f)
            seconds = 0.00015 * std::pow (399.99997, static_cast<double> (clamp01 (time / 0.4f)));
        else
        {
            const auto d = static_cast<unsigned> (
                std::min (std::floor (26.0 * clamp01 ((static_cast<double> (time) - 0.4) / 0.6)), 25.0));
            const double tempo = p.tempo > 20.0f ? static_cast<double> (p.tempo) : 20.0;
            seconds = static_cast<double> (divisionBeats (d)) * 60.0 / tempo;
        }
        while (seconds > 8.0)
            seconds *= 0.5;
        r.spectralSeconds = static_cast<float> (seconds);
        return r;
    }
    r.model = Model::KODAMA;
    for (unsigned i = 0; i < 4; ++i)
        r.knobs[4 + i] = p.knobs[57 + i];
    for (unsigned i = 0; i < 3; ++i)
        r.kodamaExtras[i] = p.knobs[61 + i];
    return r;
}
} // namespace qv::fx::delay
