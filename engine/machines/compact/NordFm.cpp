#include "engine/machines/compact/NordFm.h"

#include "engine/machines/compact/VoiceBlocks.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace nord
{
namespace
{
constexpr float kSixtyDb = 6.9077554f; // ln 1000
constexpr std::uint32_t kSeed = 0x2D8BE417u;

const ParamInfo* knobs()
{
    static const ParamInfo table[kKnobsPerPanel] = {
        { .name = "TUNE", .help = "pitch of the carrier", .unit = ParamUnit::Hertz, .min = 35.0f, .max = 2500.0f, .curve = ParamCurve::Exponential },
        { .name = "RATIO", .help = "a smoothed path through thirteen ratios, 0.5 to 8", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
        { .name = "TIMBRE", .help = "how hard it modulates, before the strike adds to it", .unit = ParamUnit::Ratio, .min = 0.0f, .max = 16.0f, .curve = ParamCurve::Power, .exponent = 2.0f, .decimals = 2 },
        { .name = "PUNCH", .help = "a pitch overshoot, and index with it", .unit = ParamUnit::Semitones, .min = 0.0f, .max = 12.0f, .curve = ParamCurve::Linear },
        { .name = "DECAY", .help = "how long it rings, at full velocity", .unit = ParamUnit::Millis, .min = 30.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
        { .name = "NOISE", .help = "band passed noise, into the modulator at the top", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
        { .name = "CLICK", .help = "a pitched chirp above the carrier", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
        { .name = "BEND", .help = "pitch bend, none at a third of the way up", .unit = ParamUnit::Semitones, .min = -24.0f, .max = 48.0f, .curve = ParamCurve::Linear },
    };
    return table;
}
} // namespace

const std::array<float, 13> Fm::attractors = { 0.5f, 0.667f, 1.0f, 1.414f, 1.5f, 2.0f, 2.414f, 3.0f, 3.5f, 4.75f, 5.2f, 7.0f, 8.0f };

Fm::Fm (Flavour) : Voice (kSeed)
{
    setSampleRate (44100.0f);
}

const char* Fm::name() const
{
    return "PX-FM";
}

const ParamInfo* Fm::paramInfos() const
{
    return knobs();
}

float Fm::ratioFor (float x) noexcept
{
    const float y = 12.0f * voice::clampTo (x, 0.0f, 1.0f);
    const unsigned i = std::min ((unsigned) std::floor (y), 11u);
    const float f = voice::clampTo (y - (float) i, 0.0f, 1.0f);
    const float s = f * f * f * (f * (6.0f * f - 15.0f) + 10.0f);
    const float a = std::log2 (attractors[i]);
    const float b = std::log2 (attractors[i + 1]);
    return std::exp2 (a + (b - a) * s);
}

void Fm::setSampleRate (float newSampleRate)
{
    Voice::setSampleRate (newSampleRate);
    incCarrier = incMod1 = incMod2 = 1.0f / sampleRate;
    body.sampleRate = indexEnv.sampleRate = punchEnv.sampleRate = sampleRate;
    pitch.pole = std::exp (-1.0f / (0.005f * sampleRate));
}

bool Fm::producing() const noexcept
{
    return body.attacking() || body.level > 1e-5f || noise.amp.attacking() || noise.amp.level > 1e-5f || click.progress < 1.0f
           || std::fabs (click.tail) > 1e-6f;
}

bool Fm::audible() const
{
    return producing() || std::fabs (dc1.in) >= 1e-10f || std::fabs (dc1.out) >= 1e-10f;
}

void Fm::silence()
{
    Voice::silence();
    body.progress = 1.0f;
    body.decayPole = std::exp (-kSixtyDb / std::max (0.004f * sampleRate, 1.0f));
}

void Fm::trigger (const Knobs8& knobBytes, float velocity)
{
    const float sr = sampleRate;
    const auto x = [&knobBytes] (unsigned i) { return voice::unit (knobBytes[i]); };
    const float t = x (2);
    const float p = x (3);
    const float n = x (5);
    const float c = x (6);
    const bool wasAudible = audible();

    // 1. strike
    latchStrike (velocity, x (7), { t, 0.65f, 0.72f, 24.0f, 48.0f, 1.0f / 3.0f });

    // 2. carrier
    float freq = 35.0f * std::pow (71.42857f, x (0));
    if (pitchRatio != 1.0f)
        freq = std::min (freq * pitchRatio, 0.2f * sr);
    pitch.target = std::log2 (std::max (freq, 1.0f));
    if (! wasAudible)
        pitch.current = pitch.target;

    // 3. modulator ratio
    ratio = ratioFor (x (1));

    // 4. body decay
    const float d = 0.03f * std::pow (266.66669f, x (4)) * decayScale;
    body.setFall (d);

    // 5. index, strike and punch
    indexEnv.setTime (voice::clampTo ((0.18f - 0.1f * p) * 1000.0f * d, 8.0f, 500.0f));
    strikeEnv.setTime (voice::clampTo (0.2f * 1000.0f * d, 10.0f, 400.0f));
    punchEnv.setTime (2.0f + 23.0f * p);
    punchSemitones = 12.0f * p;
    punchBoost = std::pow (10.0f, 0.4f * p) - 1.0f;
    punchNorm = 1.0f / (1.0f + 0.75f * punchBoost);

    // 6. noise
    noiseDirect = 0.6f * std::pow (n, 1.15f);
    const float excess = std::max (n - 0.45f, 0.0f) / 0.55f;
    noiseMod = 0.9f * excess * excess;
    const float centre = 700.0f * std::pow (18.0f, 0.7f * n + 0.18f * t + 0.12f * ratio / 8.0f);
    noise.configure (centre, (1.2f + 0.9f * strikeVelocity) * centre, 0.9f + 1.6f * n, 0.35f + 0.5f * n, 14.0f + 40.0f * n);
    noise.amp.setFall ((0.12f + 0.3f * n) * d);

    // 7. click
    const float length = 4.0f + 2.0f * c;
    const float clickPitch = std::max ((2.0f + 7.0f * c) * freq, 1400.0f);
    click.configure (std::min (1.9f * c + 0.5f, 3.0f), length, clickPitch, 16.0f * c + 8.0f, std::min (0.5f * c + 0.3f, 1.0f));
    clickLevel = 3.3f * std::pow (c, 1.25f);

    // 8. bend
    bendEnv.setTime (std::max (200.0f * std::pow (std::min (std::fabs (bendAmount) / 48.0f, 1.0f), 0.12f), 0.1f));

    // 9. drive and output
    const float drive01 = voice::clampTo (0.35f * t + 0.35f * p, 0.0f, 1.0f);
    drive = std::pow (10.0f, 0.3f * drive01);
    level = std::pow (10.0f, -0.16f * drive01);
    outputGain = 0.369f * strikeGain;

    // 10. the second modulator and loudness
    ratio2 = 1.732f * ratio;
    timbreIndex = 16.0f * t * t;
    depth2 = 0.25f * voice::clampTo (0.7f * t + ratio / 16.0f, 0.0f, 1.0f);
    loudness = 1.0f / std::sqrt (1.0f + 0.09f * (16.0f * t * t + 12.0f * p));

    // 11. a hit into silence starts from clean layers
    if (! wasAudible)
        resetCommon();

    // 12. body, index and punch restart
    body.attackStep = 1.0f / std::max ((0.35f + 1.2f * (1.0f - p)) * 0.001f * sr, 2.0f);
    body.progress = 0.0f;
    body.start = body.level;
    indexEnv.level = 1.0f;
    punchEnv.level = 1.0f;

    // 13. noise attack, sweep, click, bend and strike
    triggerCommon (0.4f);
}

void Fm::renderMono (float* out, unsigned frames)
{
    for (unsigned j = 0; j < frames; ++j)
    {
        if (! producing())
        {
            out[j] += finish (0.0f, 0.0f);
            continue;
        }

        const float s = strikeEnv.next();
        const float pe = punchEnv.next();
        const float idx01 = voice::clampTo (s * strikeIndexDepth + timbreBase, 0.0f, 1.0f);

        pitch.current = (pitch.current - pitch.target) * pitch.pole + pitch.target;
        float hz = std::exp2 (pitch.current);

        const float be = bendEnv.next();
        const float ie = indexEnv.next();
        hz *= std::exp2 ((bendAmount * be + punchSemitones * pe) / 12.0f);

        const float index = 16.0f * idx01 * idx01 * (0.25f + 0.75f * ie) + punchSemitones * pe;

        const float noiseSample = noise.filtered (noise.draw());
        const float ns = noiseSample * noise.amp.next();

        mod1Phase += ratio * hz * incMod1;
        mod1Phase -= std::floor (mod1Phase);
        const float m1 = std::sin (voice::kTwoPi * mod1Phase);
        mod2Phase += ratio2 * hz * incMod2;
        mod2Phase -= std::floor (mod2Phase);
        const float m2 = std::sin (voice::kTwoPi * mod2Phase);
        carrierPhase += hz * incCarrier;
        carrierPhase -= std::floor (carrierPhase);

        const float tone = std::sin (voice::kTwoPi * carrierPhase + index * (m1 * (1.0f - 0.35f * noiseMod) + ns * noiseMod) + index * depth2 * m2);
        const float bv = body.next();
        const float bodyOut = noiseDirect * ns + (1.0f + punchBoost * pe) * tone * bv * loudness * punchNorm;

        const float clickOut = click.next (noise.draw()) * clickLevel;
        out[j] += finish (bodyOut, clickOut);
    }
}
} // namespace nord
} // namespace engine
