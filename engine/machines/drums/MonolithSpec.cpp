#include "engine/machines/drums/MonolithSpec.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace monolith
{
namespace
{
constexpr Range g_ranges[kSpecKnobs] = {
    { "Tune", 28.0f, 62.0f, 1 },
    { "Punch", 40.0f, 1500.0f, 1 },
    { "Punch time", 0.8f, 20.0f, 1 },
    { "Drop", 0.0f, 250.0f, 0 },
    { "Drop time", 8.0f, 45.0f, 1 },
    { "Attack", 0.3f, 30.0f, 1 },
    { "Hold", 0.0f, 250.0f, 0 },
    { "Decay", 40.0f, 320.0f, 1 },
    { "Shape", 0.7f, 3.0f, 0 },
    { "Length", 150.0f, 600.0f, 0 },
    { "Boom", 0.0f, 6.0f, 0 },
    { "Drive", 0.0f, 2.5f, 2 },
    { "Width", 0.0f, 1.0f, 0 },
    { "Click", -40.0f, 16.0f, 0 },
    { "Click tone", 1500.0f, 7000.0f, 1 },
    { "Click length", 1.5f, 12.0f, 1 },
};

constexpr Range g_toneDecay { "Decay (tone)", 400.0f, 8000.0f, 1 };
constexpr Range g_lengthFade { "Length fade", 15.0f, 70.0f, 0 };

float clamp01 (float x) noexcept
{
    // Written so that NaN lands on 0.
    return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
}

// The library; settings are emphasis, sweep, sweep time, drive bias.
const Preset g_presets[] = {
    { "DEEP BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.05f }, { 0.75f, 0.16f, 0.89f, 0.48f, 0.65f, 0.67f, 0.51f, 0.58f, 0.37f, 0.43f, 0.0f, 0.37f, 0.0f, 0.81f, 0.32f, 0.7f }, 0.0f },
    { "SOFT THUD KICK", false, { 0.9f, 0.0f, 120.0f, 0.083f }, { 0.28f, 0.16f, 1.0f, 0.61f, 0.94f, 0.78f, 0.05f, 0.78f, 0.49f, 0.13f, 0.0f, 0.45f, 0.0f, 0.64f, 1.0f, 0.94f }, 0.0f },
    { "LOOSE BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.134f }, { 0.67f, 0.54f, 0.31f, 0.62f, 0.39f, 0.2f, 0.12f, 0.64f, 0.35f, 1.0f, 0.98f, 0.52f, 0.0f, 0.68f, 0.77f, 0.81f }, 0.0f },
    { "BOOMY KICK", true, { 0.9f, 0.0f, 120.0f, 0.016f }, { 0.75f, 0.49f, 0.84f, 0.0f, 0.5f, 0.43f, 0.0f, 0.78f, 0.13f, 1.0f, 0.0f, 0.27f, 0.0f, 0.25f, 0.74f, 0.14f }, 1.0f },
    { "DEEP KICK", false, { 0.9f, 8.56f, 116.0f, 0.3f }, { 0.54f, 0.8f, 0.08f, 0.44f, 0.08f, 0.04f, 0.04f, 0.75f, 0.12f, 1.0f, 0.0f, 0.39f, 0.0f, 0.0f, 0.5f, 0.3f }, 0.0f },
    { "DARK BOOM KICK", false, { 0.9f, 0.0f, 120.0f, -1.0f }, { 0.73f, 0.36f, 0.51f, 0.19f, 0.69f, 0.28f, 0.03f, 0.84f, 0.43f, 0.95f, 0.0f, 0.01f, 0.0f, 0.88f, 0.17f, 0.1f }, 0.0f },
    { "EVOLVING KICK", true, { 0.0f, 0.0f, 120.0f, -1.0f }, { 0.7f, 0.15f, 0.0f, 0.41f, 0.61f, 0.36f, 0.06f, 0.23f, 0.16f, 0.95f, 0.0f, 0.77f, 0.0f, 0.67f, 0.4f, 0.26f }, 0.0f },
    { "SOFT KICK", false, { 0.9f, 0.0f, 120.0f, 0.083f }, { 0.28f, 0.16f, 1.0f, 0.61f, 0.94f, 0.78f, 0.1f, 0.78f, 0.55f, 0.3f, 0.0f, 0.85f, 0.0f, 0.75f, 1.0f, 0.94f }, 0.0f },
    { "SHORT THUD KICK", false, { 0.9f, 0.0f, 120.0f, 0.05f }, { 0.8f, 0.55f, 0.35f, 0.48f, 0.65f, 0.67f, 0.0f, 0.2f, 0.37f, 0.12f, 0.0f, 0.37f, 0.0f, 0.72f, 0.75f, 0.7f }, 0.0f },
    { "LOOSE KICK", false, { 0.9f, 0.0f, 120.0f, 0.05f }, { 0.05f, 0.25f, 0.89f, 0.48f, 0.65f, 0.6f, 0.45f, 0.95f, 0.3f, 1.0f, 0.0f, 0.37f, 0.4f, 0.15f, 0.32f, 0.7f }, 0.0f },
    { "DARK KICK", false, { 0.9f, 0.0f, 120.0f, 0.05f }, { 0.749f, 0.162f, 0.886f, 0.483f, 0.653f, 0.667f, 0.512f, 0.58f, 0.366f, 0.433f, 0.0f, 0.372f, 0.0f, 0.814f, 0.318f, 0.704f }, 0.0f },
    { "DEEP THUD KICK", false, { 0.9f, 0.0f, 120.0f, 0.0826f }, { 0.281f, 0.16f, 1.0f, 0.61f, 0.94f, 0.777f, 0.049f, 0.78f, 0.491f, 0.127f, 0.0f, 0.447f, 0.0f, 0.639f, 1.0f, 0.944f }, 0.0f },
    { "SOFT BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.1335f }, { 0.672f, 0.542f, 0.313f, 0.618f, 0.391f, 0.198f, 0.115f, 0.636f, 0.352f, 1.0f, 0.982f, 0.52f, 0.0f, 0.678f, 0.766f, 0.812f }, 0.0f },
    { "DRIFTING KICK", true, { 0.9f, 0.0f, 120.0f, 0.0156f }, { 0.747f, 0.494f, 0.841f, 0.0f, 0.5f, 0.43f, 0.0f, 0.783f, 0.131f, 1.0f, 0.0f, 0.266f, 0.0f, 0.25f, 0.741f, 0.138f }, 1.0f },
    { "SHORT KICK", false, { 0.9f, 0.0f, 120.0f, -1.0f }, { 0.769f, 0.494f, 0.841f, 0.0f, 0.5f, 0.634f, 0.0f, 0.195f, 0.212f, 1.0f, 0.0f, 0.0f, 0.0f, 0.143f, 0.741f, 0.138f }, 1.5f },
    { "DEEP BOOMY KICK", false, { 0.9f, 0.0f, 120.0f, 0.0f }, { 0.391f, 0.397f, 0.593f, 0.251f, 0.67f, 0.563f, 0.022f, 0.785f, 0.362f, 0.904f, 0.0f, 0.322f, 0.0f, 0.344f, 0.741f, 0.891f }, 0.0f },
    { "LONG KICK", false, { 0.9f, 8.56f, 116.0f, 0.3f }, { 0.544f, 0.795f, 0.082f, 0.443f, 0.083f, 0.035f, 0.042f, 0.754f, 0.115f, 1.0f, 0.0f, 0.387f, 0.0f, 0.0f, 0.5f, 0.3f }, 0.0f },
    { "DARK BOOMY KICK", false, { 0.9f, 0.0f, 120.0f, 0.2f }, { 0.57f, 0.45f, 0.67f, 0.03f, 0.08f, 0.13f, 0.05f, 0.49f, 0.1f, 0.95f, 0.0f, 0.48f, 0.0f, 0.78f, 0.87f, 0.34f }, 0.0f },
    { "DEEP LOOSE KICK", false, { 0.9f, 0.0f, 120.0f, -1.0f }, { 0.73f, 0.36f, 0.51f, 0.19f, 0.69f, 0.28f, 0.03f, 0.84f, 0.43f, 0.95f, 0.0f, 0.01f, 0.0f, 0.88f, 0.17f, 0.1f }, 0.0f },
    { "LONG BOOM KICK", false, { 0.9f, 0.0f, 120.0f, -1.0f }, { 0.662f, 0.192f, 0.411f, 0.341f, 0.419f, 0.419f, 0.02f, 0.734f, 0.115f, 0.95f, 0.0f, 0.611f, 0.0f, 0.73f, 0.03f, 0.503f }, 0.0f },
    { "DEEP LOOSE BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.24f }, { 0.839f, 0.429f, 0.581f, 0.434f, 0.435f, 0.526f, 0.029f, 0.68f, 0.269f, 0.95f, 0.0f, 0.633f, 0.0f, 0.963f, 1.0f, 0.648f }, 0.0f },
    { "DARK THUD KICK", false, { 0.9f, 0.0f, 120.0f, 0.25f }, { 0.535f, 0.203f, 0.905f, 0.549f, 0.68f, 0.702f, 0.375f, 0.204f, 0.328f, 0.551f, 0.0f, 0.692f, 0.0f, 0.806f, 0.755f, 0.309f }, 0.0f },
    { "DARK LOOSE KICK", false, { 0.9f, 0.0f, 120.0f, -1.0f }, { 0.814f, 0.286f, 0.915f, 0.869f, 0.392f, 0.3f, 0.015f, 0.481f, 0.0f, 0.608f, 0.0f, 0.747f, 0.0f, 0.699f, 0.698f, 0.29f }, 0.0f },
    { "DEEP KICK 2", false, { 0.9f, 0.0f, 120.0f, -1.0f }, { 0.535f, 0.0f, 1.0f, 0.279f, 1.0f, 0.111f, 0.044f, 0.657f, 0.712f, 0.95f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.09f }, 0.0f },
    { "DARK LOOSE BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.182f }, { 0.454f, 0.617f, 0.468f, 0.364f, 0.623f, 0.013f, 0.144f, 0.678f, 0.125f, 0.95f, 0.244f, 0.572f, 0.0f, 0.827f, 0.961f, 1.0f }, 0.0f },
    { "SOFT DEEP BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.12f }, { 0.433f, 0.09f, 0.279f, 0.64f, 0.866f, 0.671f, 0.556f, 0.616f, 0.85f, 0.95f, 0.982f, 0.889f, 0.0f, 0.696f, 0.144f, 0.622f }, 0.0f },
    { "DEEP KICK 3", false, { 0.9f, 0.0f, 120.0f, 0.12f }, { 0.678f, 0.39f, 0.97f, 0.0f, 0.595f, 0.622f, 0.276f, 0.649f, 0.633f, 0.95f, 0.144f, 0.515f, 0.0f, 0.484f, 0.0f, 0.472f }, 0.0f },
    { "DARK SHORT THUD KICK", false, { 0.9f, 0.0f, 120.0f, 0.25f }, { 0.283f, 0.732f, 0.118f, 0.734f, 0.951f, 0.436f, 0.292f, 0.015f, 0.445f, 0.0f, 0.0f, 0.632f, 0.0f, 0.853f, 0.497f, 0.539f }, 0.0f },
    { "PULSING KICK", true, { 0.0f, 0.0f, 120.0f, 0.158f }, { 0.164f, 0.401f, 0.229f, 0.508f, 0.797f, 0.749f, 0.0f, 0.403f, 0.06f, 0.95f, 0.217f, 0.688f, 0.0f, 1.0f, 0.55f, 0.078f }, 0.0f },
    { "DEEP SOFT KICK", false, { 0.9f, 0.0f, 120.0f, 0.142f }, { 0.438f, 0.702f, 0.341f, 0.852f, 0.267f, 0.717f, 0.21f, 0.249f, 0.453f, 1.0f, 0.194f, 0.53f, 0.0f, 0.046f, 0.783f, 0.199f }, 0.0f },
    { "DEEP SOFT THUD KICK", false, { 0.9f, 0.0f, 120.0f, 0.195f }, { 0.716f, 0.414f, 0.336f, 0.713f, 0.095f, 0.679f, 0.031f, 0.337f, 0.451f, 0.946f, 0.031f, 0.585f, 0.0f, 0.075f, 0.705f, 0.002f }, 0.0f },
    { "DARK SOFT KICK", false, { 0.9f, 0.0f, 120.0f, 0.287f }, { 0.754f, 0.566f, 0.556f, 0.136f, 1.0f, 0.729f, 0.0f, 0.861f, 0.558f, 1.0f, 0.0f, 0.448f, 0.0f, 0.893f, 0.933f, 0.311f }, 0.0f },
    { "PUNCHY KICK", false, { 0.9f, 0.0f, 120.0f, 0.147f }, { 0.332f, 0.561f, 0.0f, 0.839f, 0.846f, 0.045f, 0.496f, 0.212f, 0.061f, 0.151f, 0.0f, 0.489f, 0.0f, 0.893f, 0.0f, 0.375f }, 0.0f },
    { "DEEP SHORT KICK", false, { 0.9f, 11.2f, 40.9f, -1.0f }, { 0.585f, 0.674f, 0.259f, 0.474f, 0.447f, 0.674f, 0.015f, 0.684f, 0.225f, 0.144f, 0.0f, 0.667f, 0.0f, 0.897f, 0.43f, 0.421f }, 0.0f },
    { "DARK KICK 2", false, { 0.9f, 11.2f, 40.9f, -1.0f }, { 0.585f, 0.674f, 0.259f, 0.474f, 0.447f, 0.674f, 0.015f, 0.684f, 0.225f, 0.71f, 0.0f, 0.667f, 0.0f, 0.897f, 0.43f, 0.421f }, 0.0f },
    { "DARK SOFT THUD KICK", false, { 0.9f, 0.0f, 120.0f, -1.0f }, { 0.74f, 0.0f, 0.0f, 0.124f, 0.661f, 0.922f, 0.112f, 0.789f, 0.0f, 0.03f, 0.0f, 0.008f, 0.0f, 0.0f, 0.5f, 0.0f }, 0.0f },
    { "DEEP KICK 4", false, { 0.9f, 28.5f, 50.0f, -1.0f }, { 0.636f, 0.513f, 0.399f, 0.311f, 0.39f, 0.758f, 0.0f, 0.59f, 0.46f, 0.938f, 0.0f, 0.518f, 0.0f, 0.733f, 0.03f, 0.439f }, 0.0f },
    { "EVOLVING BOOM KICK", true, { 0.0f, 0.0f, 120.0f, -1.0f }, { 0.699f, 0.155f, 0.0f, 0.411f, 0.607f, 0.359f, 0.06f, 0.231f, 0.16f, 0.95f, 0.0f, 0.768f, 0.0f, 0.67f, 0.404f, 0.259f }, 0.0f },
    { "DEEP LONG BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.2f }, { 0.596f, 0.675f, 0.368f, 0.158f, 0.704f, 0.205f, 0.032f, 0.55f, 0.012f, 0.95f, 0.0f, 0.767f, 0.0f, 0.609f, 0.184f, 0.436f }, 0.0f },
    { "LOOSE KICK 2", false, { 0.9f, 45.0f, 120.0f, 0.1342f }, { 0.194f, 0.509f, 0.574f, 0.549f, 0.0f, 0.408f, 0.268f, 0.678f, 0.596f, 1.0f, 0.0f, 0.503f, 0.0f, 0.661f, 0.282f, 0.604f }, 0.0f },
    { "DARK SOFT BOOM KICK", false, { 0.9f, 0.0f, 120.0f, 0.0947f }, { 0.917f, 0.747f, 0.651f, 0.508f, 0.0f, 0.753f, 0.224f, 0.291f, 0.11f, 0.384f, 0.0f, 0.467f, 0.0f, 0.742f, 0.509f, 0.985f }, 0.0f },
};

constexpr unsigned kPresetCount = sizeof (g_presets) / sizeof (g_presets[0]);
static_assert (kPresetCount == 41, "the kick library holds 41 presets");
} // namespace

const Range& range (SpecKnob knob) noexcept
{
    return range ((unsigned) knob);
}

const Range& range (unsigned knob) noexcept
{
    return g_ranges[std::min (knob, kSpecKnobs - 1)];
}

const Range& toneDecayRange() noexcept
{
    return g_toneDecay;
}

const Range& lengthFadeRange() noexcept
{
    return g_lengthFade;
}

float valueOf (const Range& r, float x) noexcept
{
    x = clamp01 (x);
    switch (r.curve)
    {
        case 1:
            return r.min * std::pow (r.max / r.min, x);
        case 2:
            return r.min + (r.max - r.min) * std::pow (x, 1.6f);
        default:
            return r.min + (r.max - r.min) * x;
    }
}

float knobOf (const Range& r, float value) noexcept
{
    switch (r.curve)
    {
        case 1:
            return clamp01 (std::log (std::max (value, 1e-9f) / r.min) / std::log (r.max / r.min));
        case 2:
            return clamp01 (std::pow (std::max ((value - r.min) / (r.max - r.min), 0.0f), 0.625f));
        default:
            return clamp01 ((value - r.min) / (r.max - r.min));
    }
}

float punchCeiling (float punchTimeMs) noexcept
{
    return 600.0f * std::sqrt (8.0f / std::max (punchTimeMs, 0.01f));
}

unsigned presetCount() noexcept
{
    return kPresetCount;
}

unsigned libraryCount() noexcept
{
    return 10;
}

const Preset& preset (unsigned index) noexcept
{
    return g_presets[std::min (index, kPresetCount - 1)];
}

Params paramsOfSpec (const Spec& spec, bool toneDecay, const Settings& s) noexcept
{
    Spec x;
    for (unsigned i = 0; i < kSpecKnobs; ++i)
        x[i] = clamp01 (spec[i]);

    Params p;
    p.tune = valueOf (range (SpecKnob::Tune), x[0]);
    p.punchTime = valueOf (range (SpecKnob::PunchTime), x[2]);
    p.punch = std::min (valueOf (range (SpecKnob::Punch), x[1]), punchCeiling (p.punchTime));
    p.drop = 250.0f * x[3];
    p.dropTime = valueOf (range (SpecKnob::DropTime), x[4]);
    p.sweep = std::max (s.sweep, 0.0f);
    p.sweepTime = std::max (s.sweepTime, 1.0f);
    p.attack = valueOf (range (SpecKnob::Attack), x[5]);
    p.hold = 250.0f * x[6];
    p.decay = valueOf (toneDecay ? toneDecayRange() : range (SpecKnob::Decay), x[7]);
    p.shape = 0.7f + 2.3f * x[8];
    // The hard length spreads its 150..600 ms over the first 90 % of the knob;
    // the rest of the travel is unlimited. The fade follows the whole knob.
    p.length = x[9] > 0.9f ? 0.0f : 150.0f + 450.0f * x[9] / 0.9f;
    p.lengthFade = 15.0f + 55.0f * x[9];
    p.boom = 6.0f * x[10];
    p.drive = 2.5f * std::pow (x[11], 1.6f);
    p.driveBias = s.driveBias >= 0.0f ? s.driveBias : 0.25f * x[11] * x[11];
    p.click = -40.0f + 56.0f * x[13];
    p.clickTone = valueOf (range (SpecKnob::ClickTone), x[14]);
    p.clickLength = valueOf (range (SpecKnob::ClickLength), x[15]);
    p.width = x[12];
    p.emphasis = toneDecay && s.emphasis > 0.0f ? s.emphasis : 0.0f;
    p.toneDecay = toneDecay;
    return p;
}
} // namespace monolith
} // namespace engine
