#include "engine/machines/compact/DrumsFm.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace drums
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "the pitch of the carrier", .unit = ParamUnit::Hertz, .min = 35.0f, .max = 2200.0f, .curve = ParamCurve::Exponential },
    { .name = "RATIO", .help = "twelve curated modulator ratios, 0.5 to 8", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
    { .name = "INDEX", .help = "modulation depth", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Power, .exponent = 1.3f },
    { .name = "SWEEP", .help = "pitch transient, down 24 to up 60 semitones", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
    { .name = "STRIKE", .help = "the hit at the front", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Power, .exponent = 1.2f },
    { .name = "DECAY", .help = "how long it rings", .unit = ParamUnit::Millis, .min = 30.0f, .max = 6000.0f, .curve = ParamCurve::Exponential },
    { .name = "TONE", .help = "dark through to bright", .unit = ParamUnit::Hertz, .min = 700.0f, .max = 17000.0f, .curve = ParamCurve::Exponential },
    { .name = "DRIVE", .help = "saturation, as pre gain", .unit = ParamUnit::Decibels, .min = 0.0f, .max = 20.0f, .curve = ParamCurve::Power, .exponent = 1.1f },
};
} // namespace

Fm::Fm (Flavour newFlavour) : flavour (newFlavour)
{
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
}

const char* Fm::name() const
{
    return "FM";
}

const ParamInfo* Fm::paramInfos() const
{
    return g_knobs;
}

void Fm::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    tone.sampleRate = sampleRate;
    dc.setRate (sampleRate);
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x9B41C7E3u);
}

void Fm::trigger (const Knobs8& knobs, float velocity)
{
    static constexpr float ratios[12] = { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };

    const float sr = sampleRate;
    const float w = voice::unit (knobs[3]);
    const float decay = voice::unit (knobs[5]);
    const float s = voice::unit (knobs[4]);

    carrierFrequency = 35.0f * std::pow (62.857143f, voice::unit (knobs[0]));
    if (pitchRatio != 1.0f)
        carrierFrequency *= pitchRatio;

    ratio = ratios[std::min (int (12.0f * voice::unit (knobs[1])), 11)];
    index = 18.0f * std::pow (voice::unit (knobs[2]), 1.3f);

    sweep = w < 0.5f ? -24.0f * (1.0f - 2.0f * w) : 60.0f * std::pow (2.0f * (w - 0.5f), 1.5f);
    const float sweepMs = 18.0f + 90.0f * (1.0f - 2.0f * std::fabs (w - 0.5f));
    sweepFactor = std::exp (-1.0f / (std::max (sweepMs, 0.1f) * 0.001f * sr));
    sweepEpsilon = (1.0f - sweepFactor) * 0.0001f;

    const float decayMs = 30.0f * std::pow (200.0f, decay);
    const float indexMs = std::max (0.22f * decayMs, 6.0f);
    indexFactor = std::exp (-1.0f / (indexMs * 0.001f * sr));
    indexEpsilon = (1.0f - indexFactor) * 0.0001f;

    strikeLevel = std::pow (s, 1.2f);
    const float strikeSamples = std::max ((0.4f + 4.0f * std::pow (s, 0.7f)) * sr / 1000.0f, 2.0f);

    tone.set (std::min (700.0f * std::pow (24.285715f, voice::unit (knobs[6])), 0.45f * sr), 1.4144272f);
    drive.set (voice::unit (knobs[7]));

    velocityGain = std::pow (voice::clamp01 (velocity), 0.7f);
    index *= 0.75f + 0.25f * velocityGain;

    // The phases are never reset: a hit from idle starts where the last one left them.
    if (envelope.idle())
    {
        tone.clear();
        dc.clear();
        noise.restart();
    }

    indexEnvelope = 1.0f;
    sweepEnvelope = 1.0f;
    envelope.start (1.0f / std::max (0.0005f * sr, 1.0f), std::max (decayMs * 0.001f * sr, 1.0f), 0.25f);
    strikeBump.start (strikeSamples);
}

bool Fm::audible() const
{
    return envelope.attacking || envelope.position < 1.0f || dc.ringing();
}

void Fm::silence()
{
    envelope.fastRelease (sampleRate);
}

void Fm::renderMono (float* out, unsigned frames)
{
    const float step = carrierFrequency / sampleRate;
    for (unsigned i = 0; i < frames; ++i)
    {
        sweepEnvelope = std::max (0.0f, sweepEnvelope * sweepFactor - sweepEpsilon);
        const float k = std::exp2 (sweepEnvelope * sweep / 12.0f);

        modulatorPhase = voice::wrapPhase (modulatorPhase + ratio * k * step);
        const float m = std::sin (voice::kTwoPi * modulatorPhase);

        indexEnvelope = std::max (0.0f, indexEnvelope * indexFactor - indexEpsilon);

        carrierPhase = voice::wrapPhase (carrierPhase + k * step);
        const float c = std::sin (voice::kTwoPi * carrierPhase + m * indexEnvelope * index);

        const float e = envelope.next();
        const float h = noiseGain * noise.next() * strikeBump.next() * strikeLevel;

        tone.process ((0.8f * h + c * e) * velocityGain);
        const float driven = drive.process (tone.low + 1.2f * h * velocityGain);
        out[i] += voice::softLimit (dc.process (driven));
    }
}
} // namespace drums
} // namespace engine
