#include "engine/machines/compact/DrumsCircuit.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace drums
{
const ParamPoint g_circuitTone[5] = { { 0, 90.0f }, { 32, 180.0f }, { 64, 700.0f }, { 96, 4000.0f }, { 127, 18000.0f } };

namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "the pitch of the body", .unit = ParamUnit::Hertz, .min = 25.0f, .max = 220.0f, .curve = ParamCurve::Exponential },
    { .name = "BODY", .help = "sine through to a harder analog body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "PUNCH", .help = "the transient, and how fast the body starts", .unit = ParamUnit::Decibels, .min = 0.0f, .max = 12.0f, .curve = ParamCurve::Power, .exponent = 1.4f },
    { .name = "DROP", .help = "how far the pitch falls, and how fast", .unit = ParamUnit::Semitones, .min = 0.0f, .max = 60.0f, .curve = ParamCurve::Power, .exponent = 1.65f },
    { .name = "DECAY", .help = "how long it rings", .unit = ParamUnit::Millis, .min = 40.0f, .max = 5000.0f, .curve = ParamCurve::Exponential },
    { .name = "CLICK", .help = "level, brightness and length together", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TONE", .help = "dark and round through to bright", .unit = ParamUnit::Hertz, .min = 90.0f, .max = 18000.0f, .curve = ParamCurve::Exponential, .points = g_circuitTone, .pointCount = 5 },
    { .name = "DRIVE", .help = "saturation after the drum: thicker, then distorted", .unit = ParamUnit::Decibels, .min = 0.0f, .max = 20.0f, .curve = ParamCurve::Power, .exponent = 1.1f },
};
} // namespace

Circuit::Circuit (Flavour newFlavour) : flavour (newFlavour)
{
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
    currentPitch = targetPitch = std::log2 (baseFrequency);
}

const char* Circuit::name() const
{
    return "CIRCUIT";
}

const ParamInfo* Circuit::paramInfos() const
{
    return g_knobs;
}

Knobs8 Circuit::defaults() const
{
    return { 64, 64, 64, 64, 64, 64, 95, 64 };
}

void Circuit::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    clickFilter.sampleRate = sampleRate;
    toneFilter.sampleRate = sampleRate;
    dc.setRate (sampleRate);
    glideFactor = std::exp (-1.0f / (0.005f * sampleRate));
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x51A3B7C9u);
}

void Circuit::trigger (const Knobs8& knobs, float velocity)
{
    const float tune = voice::unit (knobs[0]);
    const float body = voice::unit (knobs[1]);
    const float p = voice::unit (knobs[2]);
    const float dropKnob = voice::unit (knobs[3]);
    const float decay = voice::unit (knobs[4]);
    const float k = voice::unit (knobs[5]);
    const float sr = sampleRate;

    float f = 25.0f * std::pow (8.8f, tune);
    if (pitchRatio != 1.0f)
        f *= pitchRatio;
    baseFrequency = f;
    targetPitch = std::log2 (std::max (f, 1.0f));

    waveBlend = body * body * (3.0f - 2.0f * body);
    edge = 0.16f * body * body;

    const float punch0 = std::pow (10.0f, 12.0f * std::pow (p, 1.4f) / 20.0f) - 1.0f;
    const float attackMs = std::max (0.2f, 1.5f * std::pow (0.13333334f, p));

    drop = 60.0f * std::pow (dropKnob, 1.65f) * (1.0f + 0.1f * p);
    const float startFrequency = f * std::exp2 (drop / 12.0f);

    // Free variation, weighted so that low starts (which would click) vary less.
    const bool idle = envelope.idle();
    const float x = freeAmount;
    const float weight = std::min (1.0f, (startFrequency - 60.0f) / 90.0f);
    float startPhase = 0.0f;
    fadeLength = 0;
    fadeCounter = 0;
    if (idle && x > 0.0f)
    {
        startPhase = voice::freeSigned (freeSeed, 0x82C138B7u) * 0.5f * x * std::max (weight, 0.0f);
        if (startPhase != 0.0f)
            fadeLength = (std::uint32_t) std::ceil (sr * std::fabs (std::sin (voice::kTwoPi * startPhase)) * 1.5f
                                                    / (voice::kTwoPi * std::max (startFrequency, 20.0f)));
    }
    freeLevel = 1.0f;
    if (weight > 0.0f && x > 0.5f)
    {
        const float z = std::min (2.0f * (x - 0.5f), 1.0f);
        f *= std::pow (std::exp2 (voice::freeSigned (freeSeed, 0x20F8B270u) * 6.0f * z / 1200.0f), weight);
        baseFrequency = f;
        targetPitch = std::log2 (std::max (f, 1.0f));
        freeLevel = std::pow (std::pow (10.0f, 0.05f * 0.25f * z * voice::freeSigned (freeSeed, 0xBF302C29u)), weight);
    }

    const float dropMs = std::max (120.0f * std::pow (0.29166666f, dropKnob), 0.1f);
    pitchFactor = std::exp (-1.0f / (dropMs * 0.001f * sr));
    pitchEpsilon = (1.0f - pitchFactor) * 0.0001f;

    const float decaySamples = std::max (40.0f * std::pow (125.0f, decay) * sr / 1000.0f, 1.0f);
    envelope.start (1.0f / std::max (attackMs * 0.001f * sr, 1.0f), decaySamples, std::min (0.35f + 0.25f * body, 1.0f));

    clickLevel = std::pow (k, 1.3f);
    const float clickSamples = std::max ((0.15f + 3.85f * std::pow (k, 0.7f)) * 0.001f * sr, 2.0f);
    clickFilter.set (std::min (1500.0f * std::pow (6.6666665f, k), 0.45f * sr), 1.1111112f);
    toneFilter.set (voice::breakpoint (g_circuitTone, (float) std::min<int> (knobs[6], 127)), 1.4144272f);
    drive.set (voice::unit (knobs[7]));

    velocityGain = std::pow (voice::clamp01 (velocity), 0.7f);
    punch = (0.6f + 0.4f * velocityGain) * punch0;

    if (idle)
    {
        phase = startPhase - std::floor (startPhase);
        currentPitch = targetPitch;
        clickFilter.clear();
        toneFilter.clear();
        dc.clear();
        noise.restart();
    }

    pitchEnvelope = 1.0f;
    clickBump.start (clickSamples);
}

bool Circuit::audible() const
{
    return envelope.attacking || envelope.position < 1.0f || dc.ringing();
}

void Circuit::silence()
{
    envelope.fastRelease (sampleRate);
}

void Circuit::renderMono (float* out, unsigned frames)
{
    const float invRate = 1.0f / sampleRate;
    for (unsigned i = 0; i < frames; ++i)
    {
        currentPitch = targetPitch + (currentPitch - targetPitch) * glideFactor;
        if (std::fabs (currentPitch - targetPitch) < 1e-5f)
            currentPitch = targetPitch;
        const float frequency = std::exp2 (currentPitch);

        pitchEnvelope = std::max (0.0f, pitchEnvelope * pitchFactor - pitchEpsilon);
        phase = voice::wrapPhase (phase + std::exp2 (pitchEnvelope * drop / 12.0f) * frequency * invRate);

        float a = std::sin (voice::kTwoPi * phase);
        const float tri = 2.0f * std::fabs (2.0f * phase - 1.0f) - 1.0f;
        a += (0.82f * a + 0.18f * tri - a) * waveBlend;

        const float c = envelope.next();
        float body = (punch * c * c + 1.0f) * (a + edge * a * std::fabs (a)) * c;
        if (freeLevel != 1.0f)
            body *= freeLevel;
        if (fadeCounter < fadeLength)
        {
            body *= 0.5f - 0.5f * std::cos (voice::kPi * ((float) fadeCounter + 0.5f) / (float) fadeLength);
            ++fadeCounter;
        }

        const float bump = clickBump.next();
        clickFilter.process (noiseGain * noise.next());
        const float click = clickLevel > 0.0f ? bump * clickFilter.band * clickLevel * 3.5f : 0.0f;

        toneFilter.process ((body + 0.4f * click) * velocityGain);
        const float driven = drive.process (toneFilter.low + 0.6f * click * velocityGain);
        out[i] += voice::softLimit (dc.process (driven));
    }
}
} // namespace drums
} // namespace engine
