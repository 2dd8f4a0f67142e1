#include "engine/machines/compact/VodBass.h"

#include "engine/core_tuning.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace vod
{
const ParamPoint g_kickTune[5] = { { 0, 22.0f }, { 32, 32.0f }, { 64, 45.0f }, { 96, 65.0f }, { 127, 110.0f } };
const ParamPoint g_kickDecay[5] = { { 0, 45.0f }, { 32, 110.0f }, { 64, 240.0f }, { 96, 550.0f }, { 127, 1400.0f } };
const ParamPoint g_bassTune[3] = { { 0, -36.0f }, { 64, -12.0f }, { 127, 12.0f } };
const ParamPoint g_bassCutoff[5] = { { 0, 70.0f }, { 32, 160.0f }, { 64, 450.0f }, { 96, 1100.0f }, { 127, 3000.0f } };

namespace
{
// ENV below 96: a pluck whose decay (ms) follows these points.
const ParamPoint g_bassPluck[4] = { { 0, 60.0f }, { 32, 180.0f }, { 64, 550.0f }, { 95, 1800.0f } };

const ParamInfo g_kickKnobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "the pitch of the body", .unit = ParamUnit::Hertz, .min = 22.0f, .max = 110.0f, .curve = ParamCurve::Exponential, .points = g_kickTune, .pointCount = 5 },
    { .name = "DECAY", .help = "how long it rings", .unit = ParamUnit::Millis, .min = 45.0f, .max = 1400.0f, .curve = ParamCurve::Exponential, .points = g_kickDecay, .pointCount = 5 },
    { .name = "DROP", .help = "how far the pitch falls", .unit = ParamUnit::Semitones, .min = 0.0f, .max = 48.0f, .curve = ParamCurve::Power, .exponent = 1.7f },
    { .name = "SNAP", .help = "and how fast it gets there", .unit = ParamUnit::Millis, .min = 3.0f, .max = 75.0f, .curve = ParamCurve::Exponential },
    { .name = "BODY", .help = "sine through to a harder body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DIRT", .help = "saturation after the voice: warm, then broken up", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TICK", .help = "the beater, against the body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TYPE", .help = "felt, wood, skin or click", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
};

const ParamInfo g_bassKnobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "offset from the played note", .unit = ParamUnit::Semitones, .min = -36.0f, .max = 12.0f, .curve = ParamCurve::Linear, .points = g_bassTune, .pointCount = 3 },
    { .name = "ENV", .help = "pluck below 96; above it held, fading over 2.5 to 20 seconds", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
    { .name = "DROP", .help = "how far the pitch falls", .unit = ParamUnit::Semitones, .min = 0.0f, .max = 24.0f, .curve = ParamCurve::Power, .exponent = 1.5f },
    { .name = "SNAP", .help = "and how fast it gets there", .unit = ParamUnit::Millis, .min = 5.0f, .max = 180.0f, .curve = ParamCurve::Exponential },
    { .name = "BODY", .help = "sine through to a harder body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DIRT", .help = "saturation after the voice: warm, then broken up", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TICK", .help = "the contact, against the body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "the voice's own filter", .unit = ParamUnit::Hertz, .min = 70.0f, .max = 3000.0f, .curve = ParamCurve::Exponential, .points = g_bassCutoff, .pointCount = 5 },
};

struct TickType
{
    float frequency; // Hz of the tick's low-pass
    float damping;
    float tau;       // decay time constant, seconds
    float level;
};

const TickType g_tickTypes[4] = {
    { 3000.0f, 1.4144272f, 0.0021714726f, 1.0f },     // felt
    { 7000.0f, 1.4144272f, 0.00095544802f, 0.52f },   // wood
    { 5000.0f, 0.71428573f, 0.00060801237f, 0.42f },  // skin
    { 12000.0f, 1.4144272f, 0.00026057672f, 0.31f },  // click
};

constexpr float kUnityVelocity = 0.78740156f; // velocity 100 of 127
constexpr float kBodyHalf = 0.503937f;        // BODY 64
} // namespace

Bass::Bass (bool isPitched) : pitchedVoice (isPitched)
{
    applyTuning(); // lists no coefficients: the table changes nothing here
    outputGain = pitchedVoice ? 0.44f : 0.55f;
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
}

const char* Bass::name() const
{
    return pitchedVoice ? "VOD-B2" : "VOD-BD";
}

const ParamInfo* Bass::paramInfos() const
{
    return pitchedVoice ? g_bassKnobs : g_kickKnobs;
}

Knobs8 Bass::defaults() const
{
    if (pitchedVoice)
        return { 32, 64, 28, 48, 35, 16, 0, 72 };
    return { 64, 64, 46, 48, 32, 12, 36, 0 };
}

energy::Lean Bass::energyLean (unsigned index) const
{
    energy::Lean lean = Machine::energyLean (index);
    const unsigned panel = index / kKnobsPerPanel;
    if (panel < panelCount())
    {
        const char* knobName = panelInfos (panel)[index % kKnobsPerPanel].name;
        if (knobName != nullptr && knobName[0] == 'D' && knobName[1] == 'I')
            lean.high *= 0.45f;
    }
    return lean;
}

void Bass::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    tickHighPass.sampleRate = tickLowPass.sampleRate = cutoff.sampleRate = sampleRate;
    body.attackStep = tick.attackStep = 1.0f / (0.0005f * sampleRate);
    dc.setRate (sampleRate);
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x01234567u);
}

float Bass::bodyShape (float theta) const noexcept
{
    // The harmonics from one sine and cosine by the multiple-angle identities.
    const float t = voice::kTwoPi * theta;
    const float s = std::sin (t);
    const float co = std::cos (t);
    const float s2 = s * s;
    const float sin2 = 2.0f * s * co;
    const float sin3 = s * (3.0f - 4.0f * s2);
    const float sin4 = 2.0f * sin2 * (1.0f - 2.0f * s2);
    const float sin5 = s * ((16.0f * s2 - 20.0f) * s2 + 5.0f);
    const float c = bodyMix;
    const float d = hardMix;
    return s + (0.1f * c + 0.08f * d) * sin2 + (0.12f * c + 0.08f * d) * sin3 + 0.08f * d * sin4 + 0.05f * d * sin5;
}

void Bass::trigger (const Knobs8& knobs, float velocity)
{
    const float sr = sampleRate;
    const auto byte = [&knobs] (unsigned i) { return (float) std::min<int> (knobs[i], 127); };

    // 1. the body's frequency
    float f0 = 0.0f;
    if (pitchedVoice)
    {
        const float offset = voice::breakpoint (g_bassTune, byte (0));
        const float* table = tuning::current();
        const float cents = (table != nullptr ? table[std::min<int> (note, 127)] : 0.0f) + tuning::t_trackCents;
        f0 = 440.0f * std::exp2 ((offset + (float) note - 69.0f + 0.01f * cents) / 12.0f);
    }
    else
    {
        f0 = voice::breakpoint (g_kickTune, byte (0));
        if (pitchRatio != 1.0f)
            f0 *= pitchRatio;
    }

    // 2. decay time
    float decayMs = 0.0f;
    if (pitchedVoice)
    {
        const float env = byte (1);
        decayMs = env >= 96.0f ? 2500.0f * std::exp2 (3.0f * (env - 96.0f) / 31.0f) : voice::breakpoint (g_bassPluck, std::min (env, 95.0f));
    }
    else
    {
        decayMs = voice::breakpoint (g_kickDecay, byte (1));
    }
    body.setFactor (std::exp (-2.302585f / (std::max (decayMs, 0.2f) * 0.001f * sr)));

    // 3. pitch drop
    const float dropKnob = byte (2) / 127.0f;
    const float snapKnob = byte (3) / 127.0f;
    drop = pitchedVoice ? std::pow (dropKnob, 1.5f) * 24.0f : std::pow (dropKnob, 1.7f) * 48.0f;
    const float snapMs = std::max (pitchedVoice ? 5.0f * std::pow (36.0f, snapKnob) : 3.0f * std::pow (25.0f, snapKnob), 0.1f);
    pitchFactor = std::exp (-1.0f / (snapMs * 0.001f * sr));
    pitchEpsilon = (1.0f - pitchFactor) * 0.0001f;

    // 4. free variation of the kick
    const bool idle = ! body.attacking && body.hold == 0 && body.level == 0.0f;
    float startPhase = 0.0f;
    float levelFactor = 1.0f;
    fadeLength = 0;
    const float x = freeAmount;
    if (! pitchedVoice && x > 0.0f)
    {
        const float startFrequency = f0 * std::exp2 (drop / 12.0f);
        const float weight = std::min (1.0f, (startFrequency - 60.0f) / 90.0f);
        if (idle)
        {
            startPhase = voice::freeSigned (freeSeed, 0x82C138B7u) * 0.5f * x * std::max (weight, 0.0f);
            if (startPhase != 0.0f)
            {
                fadeLength = (std::uint32_t) std::ceil (std::fabs (std::sin (voice::kTwoPi * startPhase)) * 1.5f * sr
                                                        / (voice::kTwoPi * std::max (startFrequency, 20.0f)));
                fadeCounter = 0;
            }
        }
        if (weight > 0.0f && x > 0.5f)
        {
            const float z = std::min (2.0f * x - 1.0f, 1.0f);
            f0 *= std::pow (std::exp2 (voice::freeSigned (freeSeed, 0x20F8B270u) * 6.0f * z / 1200.0f), weight);
            levelFactor = std::pow (std::pow (10.0f, 0.05f * voice::freeSigned (freeSeed, 0xBF302C29u) * 0.25f * z), weight);
        }
    }
    bodyFrequency = f0;

    // 5. BODY
    const float b = byte (4) / 127.0f;
    bodyMix = std::min (1.0f, b / kBodyHalf);
    hardMix = b > kBodyHalf ? (b - kBodyHalf) / 0.496063f : 0.0f;

    // 6. DIRT
    dirt = 1.2f * byte (5) / 127.0f;
    driveGain = 8.0f * dirt + 1.0f;
    normaliser = 1.0f / std::tanh (driveGain);
    if (pitchedVoice && dirt > 0.0f)
        normaliser *= std::sqrt (std::tanh (driveGain) / driveGain);

    // 7. TICK
    tickType = pitchedVoice ? 0 : (std::uint8_t) std::min (3, (int) byte (7) / 32);
    const TickType& type = g_tickTypes[tickType];
    const float tickKnob = byte (6) / 127.0f;
    tickLevel = (pitchedVoice ? 4.0f * std::pow (tickKnob, 1.3f) : 0.5f * std::pow (tickKnob, 2.5f)) * type.level;

    // 8. filters
    if (pitchedVoice)
        cutoff.set (std::min (voice::breakpoint (g_bassCutoff, byte (7)) * std::exp2 (((float) note - 60.0f) / 24.0f), 0.45f * sr), 0.9090909f);
    tickHighPass.set (std::min (700.0f, 0.45f * sr), 1.4144272f);
    tickLowPass.set (type.frequency, type.damping);
    tick.setTimeConstant (type.tau, sr);

    // 9. a hit from silence starts from a fixed state
    if (idle)
    {
        phase = startPhase - std::floor (startPhase);
        noise.restart();
        tickHighPass.clear();
        tickLowPass.clear();
        cutoff.clear();
        dc.clear();
    }

    // 10. envelopes
    pitchEnvelope = 1.0f;
    const float vc = voice::clamp01 (velocity);
    const float tickVelocity = std::fabs (vc - kUnityVelocity) < 0.0001f ? 1.0f : std::pow (vc / kUnityVelocity, 1.4f);
    tick.start (tickVelocity * tickLevel, 0);
    body.start (vc * levelFactor, 0);
}

bool Bass::audible() const
{
    return body.active() || tick.active() || dc.ringing();
}

void Bass::silence()
{
    body.cut (sampleRate);
    tick.cut (sampleRate);
}

void Bass::renderMono (float* out, unsigned frames)
{
    const float invRate = 1.0f / sampleRate;
    const float top = 0.45f * sampleRate;
    const float mix = 0.6f * outputGain;
    const float tanhDrive = std::tanh (driveGain);
    for (unsigned i = 0; i < frames; ++i)
    {
        pitchEnvelope = std::max (0.0f, pitchEnvelope * pitchFactor - pitchEpsilon);
        const float frequency = std::min (top, bodyFrequency * std::exp2 (pitchEnvelope * drop / 12.0f));
        phase = voice::wrapPhase (phase + frequency * invRate);

        float bodyOut = bodyShape (phase) * body.next();
        if (fadeCounter < fadeLength)
        {
            bodyOut *= 0.5f - 0.5f * std::cos (((float) fadeCounter + 0.5f) * voice::kPi / (float) fadeLength);
            ++fadeCounter;
        }

        const float n = noiseGain * noise.next() * tick.next();
        tickHighPass.process (n);
        tickLowPass.process (tickHighPass.high);
        const float t = tickLowPass.low;

        float y = 0.0f;
        if (pitchedVoice)
        {
            float b = bodyOut * mix;
            if (dirt > 0.0f)
                b = std::tanh (b * driveGain) * normaliser;
            cutoff.process (b);
            y = t * mix + cutoff.low;
        }
        else
        {
            y = (t + bodyOut) * mix;
            if (dirt > 0.0f)
                y = std::tanh (y * driveGain) / tanhDrive;
        }
        out[i] += dc.process (voice::clampTo (y, -1.0f, 1.0f));
    }
}
} // namespace vod
} // namespace engine
