#include "engine/machines/compact/Modal.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace modal
{
namespace
{
constexpr float kSixtyDb = 6.9077554f; // ln 1000
constexpr float kButterworth = 1.4144272f;

// TUNE, DECAY and DAMP per kind, at knob 0, 32, 64, 96 and 127.
const ParamPoint g_tuneBd[5] = { { 0, 30.0f }, { 32, 42.0f }, { 64, 58.0f }, { 96, 82.0f }, { 127, 140.0f } };
const ParamPoint g_tuneSd[5] = { { 0, 110.0f }, { 32, 170.0f }, { 64, 262.0f }, { 96, 400.0f }, { 127, 700.0f } };
const ParamPoint g_tuneMt[5] = { { 0, 55.0f }, { 32, 85.0f }, { 64, 133.0f }, { 96, 230.0f }, { 127, 500.0f } };
const ParamPoint g_decayBd[5] = { { 0, 50.0f }, { 32, 130.0f }, { 64, 350.0f }, { 96, 1000.0f }, { 127, 3000.0f } };
const ParamPoint g_decaySd[5] = { { 0, 25.0f }, { 32, 70.0f }, { 64, 180.0f }, { 96, 500.0f }, { 127, 1500.0f } };
const ParamPoint g_decayMt[5] = { { 0, 45.0f }, { 32, 120.0f }, { 64, 320.0f }, { 96, 900.0f }, { 127, 2500.0f } };
const ParamPoint g_dampBd[5] = { { 0, 0.4f }, { 32, 0.7f }, { 64, 1.0f }, { 96, 1.5f }, { 127, 2.0f } };
const ParamPoint g_dampSdMt[5] = { { 0, 0.2f }, { 32, 0.45f }, { 64, 0.75f }, { 96, 1.1f }, { 127, 1.5f } };

constexpr ParamInfo pointsKnob (const char* name, const char* help, ParamUnit unit, const ParamPoint* points)
{
    ParamInfo info;
    info.name = name;
    info.help = help;
    info.unit = unit;
    info.min = points[0].value;
    info.max = points[4].value;
    info.curve = ParamCurve::Exponential;
    info.points = points;
    info.pointCount = 5;
    if (unit == ParamUnit::Ratio)
        info.decimals = 2;
    return info;
}

constexpr ParamInfo percentKnob (const char* name, const char* help)
{
    ParamInfo info;
    info.name = name;
    info.help = help;
    info.unit = ParamUnit::Percent;
    info.min = 0.0f;
    info.max = 100.0f;
    info.curve = ParamCurve::Linear;
    return info;
}

using KnobTable = std::array<ParamInfo, kKnobsPerPanel>;

constexpr KnobTable knobTable (const ParamPoint* tune, const ParamPoint* decay, const ParamPoint* damp)
{
    return { pointsKnob ("TUNE", "pitch of the lowest mode", ParamUnit::Hertz, tune),
             pointsKnob ("DECAY", "T20 of the lowest mode", ParamUnit::Millis, decay),
             percentKnob ("STRUCT", "how far the modes sit from harmonic"),
             pointsKnob ("DAMP", "how much faster the high modes die", ParamUnit::Ratio, damp),
             percentKnob ("HARD", "how short and how noisy the contact is"),
             percentKnob ("TONE", "colour of the strike"),
             percentKnob ("DIRT", "saturation after the voice: warm, then broken up"),
             percentKnob ("POS", "where on the object it is struck") };
}

const KnobTable g_bassDrum = knobTable (g_tuneBd, g_decayBd, g_dampBd);
const KnobTable g_snare = knobTable (g_tuneSd, g_decaySd, g_dampSdMt);
const KnobTable g_tom = knobTable (g_tuneMt, g_decayMt, g_dampSdMt);

const char* const g_names[] = { "P-I-BD", "P-I-SD", "P-I-MT" };

// Where each upper mode's gain goes as the strike moves from the centre to the edge.
const float g_centre[Modal::kModes] = { 1.0f, 0.95f, 0.4f, 0.85f, 0.35f, 0.8f };
const float g_edge[Modal::kModes] = { 0.85f, 0.4f, 0.95f, 0.45f, 0.95f, 0.5f };

float smoothstep (float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}
} // namespace

Modal::Modal (Kind newKind, Flavour) : voiceKind (newKind)
{
    gainTiltP = 0.7f;
    switch (voiceKind)
    {
        case Kind::Bd:
            floorMs = 12.0f, noiseMax = 0.65f, noiseGain = 12.0f, tickDepth = 0.32f, dirtDepth = 5.0f, trim = 1.05f;
            break;
        case Kind::Sd:
            floorMs = 6.0f, noiseMax = 0.8f, noiseGain = 14.0f, tickDepth = 0.12f, dirtDepth = 6.0f, trim = 1.31f;
            break;
        case Kind::Mt:
            floorMs = 8.0f, noiseMax = 0.7f, noiseGain = 13.0f, tickDepth = 0.16f, dirtDepth = 5.0f, trim = 1.0f;
            break;
    }
    applyTuning();
    check();
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
}

const char* Modal::name() const
{
    return voice::kindName (g_names, voiceKind);
}

const ParamInfo* Modal::paramInfos() const
{
    switch (voiceKind)
    {
        case Kind::Sd: return g_snare.data();
        case Kind::Mt: return g_tom.data();
        case Kind::Bd: break;
    }
    return g_bassDrum.data();
}

Knobs8 Modal::defaults() const
{
    return { 64, 64, 64, 64, 40, 45, 8, 48 };
}

RoleHint Modal::roleHint() const
{
    switch (voiceKind)
    {
        case Kind::Sd: return RoleHint::Snare;
        case Kind::Mt: return RoleHint::Membrane;
        case Kind::Bd: break;
    }
    return RoleHint::Kick;
}

std::vector<Coefficient> Modal::coefficients()
{
    return {
        { "ratio2", &ratio2, 1.05f, 4.0f },
        { "ratio3", &ratio3, 1.1f, 6.0f },
        { "ratio4", &ratio4, 1.2f, 8.0f },
        { "ratio5", &ratio5, 1.3f, 10.0f },
        { "ratio6", &ratio6, 1.4f, 12.0f },
        { "ratioSpread", &ratioSpread, 0.4f, 2.5f },
        { "gainTiltP", &gainTiltP, 0.5f, 1.6f },
        { "floorMs", &floorMs, 2.0f, 60.0f },
        { "noiseMax", &noiseMax, 0.0f, 1.0f },
        { "noiseGain", &noiseGain, 2.0f, 40.0f },
        { "tickDepth", &tickDepth, 0.0f, 1.0f },
        { "dirtDepth", &dirtDepth, 0.0f, 12.0f },
        { "trim", &trim, 0.05f, 8.0f },
    };
}

void Modal::check() noexcept
{
    ratioSpread = std::max (ratioSpread, 0.8f);
    gainTiltP = std::max (gainTiltP, 0.5f);
    noiseGain = std::max (noiseGain, 2.0f);
    floorMs = std::max (floorMs, 2.0f);
}

void Modal::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    for (Mode& mode : modes)
    {
        mode.sampleRate = sampleRate;
        mode.re = mode.im = 0.0f;
    }
    tickLength = std::max (0.00015f * sampleRate, 2.0f);
    tickCounter = tickLength;
    exciterCounter = exciterLength;
    quietLimit = (std::uint32_t) (0.02f * sampleRate);
    fadeStep = 1.0f / std::max (0.002f * sampleRate, 1.0f);
    noiseScale = voice::noiseGain (sampleRate);
    noise.seed (0x6D2F81ABu);
    exciterFilter.sampleRate = toneFilter.sampleRate = sampleRate;
}

void Modal::trigger (const Knobs8& knobs, float velocity)
{
    const float sr = sampleRate;
    const auto u = [&knobs] (unsigned i) { return voice::unit (knobs[i]); };
    const auto x = [&knobs] (unsigned i) { return (float) std::min<int> (knobs[i], 127); };
    const ParamInfo* infos = paramInfos();
    // Whether this hit starts from silence, judged before anything is set.
    const bool fromSilence = ! audible() || fading;

    float f0 = voice::breakpoint (infos[0].points, 5, x (0));
    if (pitchRatio != 1.0f)
        f0 *= pitchRatio;
    lowestHz = f0;
    const float t20 = voice::breakpoint (infos[1].points, 5, x (1)) * 0.001f;
    const float damp = voice::breakpoint (infos[3].points, 5, x (3));

    const float w = smoothstep (std::min (u (7), 1.0f));
    const auto fade = [sr] (float f) {
        const float t = voice::clampTo ((f / sr - 0.4f) / 0.05f, 0.0f, 1.0f);
        return 1.0f - smoothstep (t);
    };
    const float floorSeconds = floorMs * 0.001f;
    const float exponent = (0.5f + 1.3f * u (2)) * ratioSpread;
    const float tuned[kModes] = { 1.0f, ratio2, ratio3, ratio4, ratio5, ratio6 };

    float highest = 0.0f;
    float sumAbs = 0.0f;
    float sumSquares = 0.0f;
    for (unsigned j = 0; j < kModes; ++j)
    {
        Mode& mode = modes[j];
        const float r = j == 0 ? 1.0f : std::pow (tuned[j], exponent);
        float f = std::min (f0 * r, 0.45f * sr);
        f = voice::clampTo (f, 0.0f, 0.49f * mode.sampleRate);
        mode.frequency = f;
        highest = std::max (highest, f);
        const float omega = voice::kTwoPi * f / mode.sampleRate;
        mode.cosine = std::cos (omega);
        mode.sine = std::sin (omega);
        const float ring = j == 0 ? t20 : t20 / std::pow (r, damp);
        mode.decay = std::exp (-kSixtyDb / (std::max (3.0f * std::max (ring, floorSeconds), 0.0001f) * mode.sampleRate));
        const float tilt = j == 0 ? 1.0f : std::pow (r, -gainTiltP);
        mode.gain = tilt * (g_centre[j] + (g_edge[j] - g_centre[j]) * w) * fade (f0 * r);
        sumAbs += std::fabs (mode.gain);
        sumSquares += mode.gain * mode.gain;
    }
    const float normaliser = std::max ({ 0.45f * sumAbs, std::sqrt (sumSquares), 0.0001f });
    for (Mode& mode : modes)
        mode.gain /= normaliser;

    // contact
    const float tau = std::min (0.6f / std::max (f0, 20.0f), 0.006f) * std::pow (0.1f, u (4));
    exciterLength = std::max (sr * tau, 2.0f);
    baseLevel = 1.0f / (tau * sr);
    noiseLevel = std::sqrt (tau / 0.003f) * u (4) * noiseMax * noiseGain / (tau * sr);
    tickLevel = (0.4f + 0.6f * u (4)) * tickDepth / (0.00015f * sr);

    const float top = 0.45f * sr;
    const auto corner = [top] (float f) {
        f = std::min (f, top);
        return f > 10.0f ? f : 10.0f;
    };
    exciterFilter.set (corner (std::max (2.5f * f0, 120.0f)), kButterworth);

    const float low = std::max (1.25f * f0, 100.0f);
    const float mid = std::min (std::max (2.0f * low, 1.4f * highest), 8000.0f);
    const float high = std::max (1.25f * mid, 10000.0f);
    const float t = x (5);
    float toneHz;
    if (t <= 0.0f)
        toneHz = low;
    else if (t >= 127.0f)
        toneHz = high;
    else if (t < 97.0f)
        toneHz = low * std::pow (mid / low, t / 96.0f);
    else
        toneHz = mid * std::pow (high / mid, (t - 96.0f) / 31.0f);
    toneFilter.set (corner (toneHz), kButterworth);

    dirt = u (6) * dirtDepth;
    postGain = 1.0f + 0.25f * u (6);
    outputGain = 0.6f * trim;
    const float v = std::min (velocity, 1.0f);
    velocityGain = v > 0.0f ? std::pow (v, 0.8f) : 0.0f;

    if (fromSilence)
    {
        for (Mode& mode : modes)
            mode.re = mode.im = 0.0f;
        noise.restart();
        exciterFilter.clear();
        toneFilter.clear();
        quietCount = 0;
        fadeGain = 1.0f;
        fading = false;
        finished = false;
    }

    clearedAfterFinish = false;
    exciterCounter = 0.0f;
    tickCounter = 0.0f;
}

bool Modal::audible() const
{
    if (! finished)
        return true;
    return exciterCounter < exciterLength;
}

void Modal::silence()
{
    fading = true;
}

void Modal::renderMono (float* out, unsigned frames)
{
    if (finished && ! clearedAfterFinish)
    {
        for (Mode& mode : modes)
            mode.re = mode.im = 0.0f;
        exciterCounter = exciterLength;
        tickCounter = tickLength;
        clearedAfterFinish = true;
    }

    for (unsigned i = 0; i < frames; ++i)
    {
        float e = 0.0f;
        const bool exciting = exciterCounter < exciterLength;
        if (exciting)
        {
            e = std::sin (voice::kPi * exciterCounter / exciterLength);
            exciterCounter += 1.0f;
        }

        exciterFilter.process (noiseScale * noise.next());
        toneFilter.process ((exciterFilter.high * noiseLevel + baseLevel) * e * velocityGain);
        float s = toneFilter.low;

        if (tickCounter < tickLength)
        {
            s += std::sin (voice::kPi * tickCounter / tickLength) * tickLevel * velocityGain;
            tickCounter += 1.0f;
        }

        float y = 0.0f;
        float energy = 0.0f;
        for (Mode& mode : modes)
        {
            voice::resonate (mode.re, mode.im, mode.cosine, mode.sine, mode.decay, s);
            y += mode.im * mode.gain;
            energy += std::sqrt (mode.re * mode.re + mode.im * mode.im) * std::fabs (mode.gain);
        }

        if (! finished)
        {
            if (energy > 0.00001f || exciting)
            {
                quietCount = 0;
            }
            else if (++quietCount >= quietLimit)
            {
                fading = true;
            }
            if (fading)
            {
                fadeGain -= fadeStep;
                if (fadeGain <= 0.0f)
                {
                    fadeGain = 0.0f;
                    finished = true;
                }
            }
        }
        if (finished)
            continue;

        y *= fadeGain * outputGain;
        if (dirt > 0.0001f)
            y = std::tanh (y * dirt) / dirt;
        if (dirt > 0.0f)
            y *= postGain;
        out[i] += voice::clampTo (y, -1.0f, 1.0f);
    }
}
} // namespace modal
} // namespace engine
