#include "fx/fxfilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv::fx::filter
{
namespace
{
constexpr float kPi = 3.14159265358979f;

inline float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
inline float clamp01 (float x) noexcept { return std::clamp (finite (x), 0.0f, 1.0f); }

constexpr unsigned kTypes = 10;
constexpr unsigned kRoutes = 6;

constexpr std::array<const char*, kTypes> g_typeNames {
    "CLEAN", "SOFT", "MORPH", "DIRTY", "BITE", "TWIN", "FORMANT", "HOLLOW", "RESONATE", "SLITHER"
};
constexpr std::array<float, kTypes> g_typePositions { 0.0f, 0.1f, 0.2f, 0.32f, 0.44f, 0.56f, 0.68f, 0.78f, 0.89f, 1.0f };
// Gap from each type to the next one.
constexpr std::array<float, kTypes - 1> g_typeGaps { 0.1f, 0.1f, 0.12f, 0.12f, 0.12f, 0.12f, 0.1f, 0.11f, 0.11f };

constexpr std::array<const char*, kRoutes> g_routeNames {
    "SINGLE", "SERIAL A>B", "SERIAL B>A", "PARALLEL", "SUM/DIFF", "COUPLED"
};
constexpr std::array<float, kRoutes> g_routePositions { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
constexpr float kRouteGap = 0.2f;

struct TypeProfile
{
    float resonanceScale, cutoffA, cutoffB, third, thirdLevel, routePosition, routeReach, levelTilt;
};

constexpr std::array<TypeProfile, kTypes> g_typeProfiles { {
    { 1.0f, -0.25f, 0.25f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f },   // CLEAN
    { 0.8f, -0.3f, 0.3f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f },     // SOFT
    { 1.0f, -0.35f, 0.35f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f },   // MORPH
    { 1.15f, -0.4f, 0.4f, 0.0f, 0.0f, 0.42f, 0.9f, 0.0f },   // DIRTY
    { 1.5f, -0.35f, 0.35f, 0.0f, 0.0f, 0.4f, 0.9f, 0.0f },   // BITE
    { 1.35f, -0.5f, 0.5f, 0.0f, 0.0f, 0.62f, 0.75f, 0.35f }, // TWIN
    { 1.6f, -1.0f, 0.12f, 1.0f, 1.0f, 0.65f, 0.7f, 0.9f },   // FORMANT
    { 0.85f, -0.6f, 0.6f, 0.15f, 0.5f, 0.72f, 0.6f, 0.4f },  // HOLLOW
    { 2.2f, -0.25f, 0.25f, 0.5f, 0.6f, 0.6f, 0.8f, 0.5f },   // RESONATE
    { 1.45f, -0.55f, 0.45f, 0.9f, 0.75f, 0.62f, 0.8f, 0.6f } // SLITHER
} };

struct RouteProfile
{
    float spreadDamping, levelA, levelB, thirdWeight;
};

constexpr std::array<RouteProfile, kRoutes> g_routeProfiles { {
    { 0.0f, 1.0f, 0.0f, 0.0f },     // SINGLE
    { 1.0f, 0.0f, 1.0f, 0.0f },     // SERIAL A>B
    { 1.0f, 0.35f, 0.8f, 0.0f },    // SERIAL B>A
    { 0.0f, 0.7f, 0.7f, 0.55f },    // PARALLEL
    { 0.0f, 0.75f, -0.75f, 0.45f }, // SUM/DIFF
    { 0.0f, 0.62f, 0.62f, 0.5f }    // COUPLED
} };

constexpr std::array<float, 11> g_typeTrimDb { 0.0f, -2.06f, -0.47f, -1.45f, -4.31f, -1.09f, 2.0f, 2.35f, 0.4f, 0.96f, 1.33f };

// The raised-cosine weight of a point at position p for the value t, with the
// gaps to the neighbouring points below and above (0 where there is none).
float weightAt (float t, float p, float gapBelow, float gapAbove) noexcept
{
    const float d = std::abs (t - p);
    const float g = t < p ? gapBelow : gapAbove;
    if (g <= 0.0f || d >= g)
        return d == 0.0f ? 1.0f : 0.0f;
    return 0.5f + 0.5f * std::cos (kPi * d / g);
}

template <std::size_t N>
unsigned nearest (float value, const std::array<float, N>& positions) noexcept
{
    const float v = clamp01 (value);
    unsigned best = 0;
    float bestDistance = std::abs (v - positions[0]);
    for (unsigned i = 1; i < N; ++i)
    {
        const float d = std::abs (v - positions[i]);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The tension curve: geometric between its break points.
float tensionCurve (float tension) noexcept
{
    constexpr std::array<float, 5> at { 0.0f, 0.4f, 0.65f, 0.85f, 1.0f };
    constexpr std::array<float, 5> value { 0.45f, 0.75f, 3.2f, 12.0f, 42.0f };
    const float t = clamp01 (tension);
    unsigned i = 0;
    while (i + 2 < at.size() && t > at[i + 1])
        ++i;
    const float u = (t - at[i]) / (at[i + 1] - at[i]);
    return value[i] * std::pow (value[i + 1] / value[i], u);
}
} // namespace

const char* typeName (float value) noexcept
{
    return g_typeNames[nearest (value, g_typePositions)];
}

const char* routeName (float value) noexcept
{
    return g_routeNames[nearest (value, g_routePositions)];
}

float typeTrim (float value) noexcept
{
    const float x = clamp01 (value) * 10.0f;
    const unsigned i = std::min (static_cast<unsigned> (x), 9u);
    const float u = x - static_cast<float> (i);
    const float db = g_typeTrimDb[i] + (g_typeTrimDb[i + 1] - g_typeTrimDb[i]) * u;
    return std::pow (10.0f, db / 20.0f);
}

void SlitherFilter::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    setParameters (parameters);
    type = parameters.type;
    route = parameters.route;
    knob1 = parameters.knob1;
    knob2 = parameters.knob2;
    tension = parameters.tension;
    drive = parameters.drive;
    env = parameters.env;
    reset();
}

void SlitherFilter::setParameters (const Parameters& p) noexcept
{
    parameters = p;
    for (float* f : { &parameters.type, &parameters.route, &parameters.knob1, &parameters.knob2,
                      &parameters.tension, &parameters.drive, &parameters.env, &parameters.motion })
        *f = clamp01 (*f);
    const std::uint32_t bars = parameters.motionBars == 0 ? 8u : parameters.motionBars;
    motionBeats = static_cast<float> (bars) * beatsPerBar;
}

void SlitherFilter::reset() noexcept
{
    motionPhase = 0.0;
    envelope = 0.0f;
    motionAmount = 0.0f;
    motionRate = tempo / 60.0 / std::max (static_cast<double> (motionBeats), 1.0) / sampleRate;
    updateControl();
}

void SlitherFilter::setTransport (double position, float newTempo, bool isPlaying) noexcept
{
    tempo = std::clamp (finite (newTempo), 20.0f, 300.0f);
    songPosition = std::isfinite (position) ? position : 0.0;
    playing = isPlaying;
}

void SlitherFilter::trigger (float newVelocity) noexcept
{
    velocity = clamp01 (newVelocity);
}

void SlitherFilter::updateControl() noexcept
{
    // Type profile: the raised-cosine blend of the rows around the TYPE knob.
    const float t = clamp01 (type);
    TypeProfile p {};
    float typeSum = 0.0f;
    for (unsigned i = 0; i < kTypes; ++i)
    {
        const float below = i > 0 ? g_typeGaps[i - 1] : 0.0f;
        const float above = i + 1 < kTypes ? g_typeGaps[i] : 0.0f;
        const float w = weightAt (t, g_typePositions[i], below, above);
        if (w <= 0.0f)
            continue;
        const auto& row = g_typeProfiles[i];
        p.resonanceScale += w * row.resonanceScale;
        p.cutoffA += w * row.cutoffA;
        p.cutoffB += w * row.cutoffB;
        p.third += w * row.third;
        p.thirdLevel += w * row.thirdLevel;
        p.routePosition += w * row.routePosition;
        p.routeReach += w * row.routeReach;
        p.levelTilt += w * row.levelTilt;
        typeSum += w;
    }
    typeSum = std::max (typeSum, 1e-6f);
    for (float* f : { &p.resonanceScale, &p.cutoffA, &p.cutoffB, &p.third, &p.thirdLevel, &p.routePosition,
                      &p.routeReach, &p.levelTilt })
        *f /= typeSum;

    // Route profile: the ROUTE knob bends the type's own route position.
    const float w = clamp01 (route) - 0.5f;
    const float x = std::clamp (p.routeReach * w + p.routePosition, 0.0f, 1.0f);
    RouteProfile r {};
    float routeSum = 0.0f;
    for (unsigned i = 0; i < kRoutes; ++i)
    {
        const float gw = weightAt (x, g_routePositions[i], i > 0 ? kRouteGap : 0.0f, i + 1 < kRoutes ? kRouteGap : 0.0f);
        if (gw <= 0.0f)
            continue;
        const auto& row = g_routeProfiles[i];
        r.spreadDamping += gw * row.spreadDamping;
        r.levelA += gw * row.levelA;
        r.levelB += gw * row.levelB;
        r.thirdWeight += gw * row.thirdWeight;
        routeSum += gw;
    }
    routeSum = std::max (routeSum, 1e-6f);
    r.spreadDamping /= routeSum;
    r.levelA /= routeSum;
    r.levelB /= routeSum;
    r.thirdWeight /= routeSum;

    const float base = 20.0f * std::pow (900.0f, clamp01 (knob1));
    const float spread = 48.0f * clamp01 (knob2) * (1.0f - 0.55f * r.spreadDamping);
    const float top = 0.47f * static_cast<float> (sampleRate);
    const auto cutoff = [&] (float offset) { return std::clamp (base * std::exp2 (offset * spread / 12.0f), 12.0f, top); };
    view.cutoffA = cutoff (p.cutoffA);
    view.cutoffB = cutoff (p.cutoffB);
    view.thirdHz = cutoff (p.third);

    const float u = 2.0f * p.levelTilt * w;
    view.levelA = std::abs (r.levelA * (u > 0.0f ? 1.0f - 0.8f * std::min (u, 1.0f) : 1.0f));
    view.levelB = std::abs (r.levelB);
    view.levelC = std::abs (p.thirdLevel * r.thirdWeight * (u < 0.0f ? 1.0f - 0.8f * std::min (-u, 1.0f) : 1.0f));

    const float tens = clamp01 (tension);
    view.resonance = std::clamp (tensionCurve (tens) * p.resonanceScale, 0.35f, 60.0f);
    view.antiResonance = std::clamp (2.5f * (0.4f - tens), 0.0f, 1.0f);
    view.oscillation = std::clamp (5.5f * (tens - 0.82f), 0.0f, 1.0f);
    view.driveDb = 24.0f * clamp01 (drive);
    view.envReach = 0.0f;
    view.motionReach = 0.0f;
    view.typePosition = t;
    view.cleanFade = t < 0.06f ? std::cos (kPi / 2.0f * t / 0.06f) : 0.0f;
}
} // namespace qv::fx::filter
