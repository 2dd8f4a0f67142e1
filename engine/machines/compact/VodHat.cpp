#include "engine/machines/compact/VodHat.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine
{
namespace vod
{
namespace
{
const float g_startPhases[6] = { 0.0f, 0.17f, 0.34f, 0.51f, 0.68f, 0.85f };
} // namespace

Hat::Hat()
{
    applyTuning();
    check();
    describe();
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
}

const char* Hat::name() const
{
    return "VOD-CY";
}

Knobs8 Hat::defaults() const
{
    Knobs8 knobs;
    knobs.fill (64);
    return knobs;
}

std::vector<Coefficient> Hat::coefficients()
{
    return {
        { "pitchLo", &pitchLo, 60.0f, 1500.0f },
        { "pitchHi", &pitchHi, 200.0f, 4000.0f },
        { "decayLo", &decayLo, 2.0f, 200.0f },
        { "decayHi", &decayHi, 40.0f, 3000.0f },
        { "bandLo", &bandLo, 500.0f, 10000.0f },
        { "bandHi", &bandHi, 3000.0f, 20000.0f },
        { "qLo", &qLo, 0.3f, 4.0f },
        { "qHi", &qHi, 0.5f, 12.0f },
        { "highLo", &highLo, 300.0f, 9000.0f },
        { "highHi", &highHi, 2000.0f, 18000.0f },
        { "highQ", &highQ, 0.3f, 4.0f },
        { "noiseMax", &noiseMax, 0.0f, 1.0f },
        { "ratio2", &ratio2, 1.05f, 4.0f },
        { "ratio3", &ratio3, 1.05f, 5.0f },
        { "ratio4", &ratio4, 1.05f, 6.0f },
        { "ratio5", &ratio5, 1.05f, 8.0f },
        { "ratio6", &ratio6, 1.05f, 9.0f },
        { "dirtMax", &dirtMax, 0.0f, 3.0f },
        { "holdDepth", &holdDepth, 0.02f, 1.0f },
        { "attackMs", &attackMs, 0.5f, 120.0f },
        { "holdMs", &holdMs, 0.0f, 400.0f },
        { "outGain", &outGain, 0.02f, 4.0f },
    };
}

void Hat::check() noexcept
{
    if (! voice::usable (pitchLo, pitchHi, 2.0f))
    {
        pitchLo = 180.0f;
        pitchHi = 700.0f;
    }
    if (! voice::usable (decayLo, decayHi, 5.0f))
        decayHi = 12.0f * decayLo;
    if (! voice::usable (bandLo, bandHi, 3.0f))
    {
        bandLo = 3000.0f;
        bandHi = 14000.0f;
    }
    if (! voice::usable (highLo, highHi, 3.0f))
    {
        highLo = 2000.0f;
        highHi = 11000.0f;
    }
    noiseMax = std::max (noiseMax, 0.6f);
    dirtMax = std::max (dirtMax, 0.6f);
    holdDepth = std::min (holdDepth, 0.35f);
    outputTrim = 10.2f;
    qLo = 0.5f;
    qHi = 6.0f;
}

void Hat::describe() noexcept
{
    infos[0] = voice::rangeKnob ("PITCH", "pitch of the oscillator bank", ParamUnit::Hertz, pitchLo, pitchHi, ParamCurve::Exponential);
    infos[1] = voice::rangeKnob ("DECAY", "how long it rings", ParamUnit::Millis, decayLo, decayHi, ParamCurve::Exponential);
    infos[2] = voice::rangeKnob ("TONE", "centre of the band pass", ParamUnit::Hertz, bandLo, bandHi, ParamCurve::Exponential);
    infos[3] = voice::rangeKnob ("HIPASS", "what is taken off the bottom", ParamUnit::Hertz, highLo, highHi, ParamCurve::Exponential);
    infos[4] = voice::rangeKnob ("NOISE", "noise against the metal bank", ParamUnit::Percent, 0.0f, 100.0f * noiseMax, ParamCurve::Linear);
    infos[5] = voice::rangeKnob ("DIRT", "saturation after the voice: warm, then broken up", ParamUnit::Percent, 0.0f, 100.0f * dirtMax, ParamCurve::Linear);
    infos[6] = voice::rangeKnob ("RES", "resonance of the band", ParamUnit::Ratio, qLo, qHi, ParamCurve::Exponential);
    infos[7] = voice::rangeKnob ("HOLD", "below centre holds the hit before it decays, above centre shortens the decay", ParamUnit::Count, 0.0f, 127.0f, ParamCurve::Linear);
}

void Hat::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    dc.setRate (sampleRate);
    band.sampleRate = highPass.sampleRate = sampleRate;
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x5150ABCDu);
    std::copy (std::begin (g_startPhases), std::end (g_startPhases), phases.begin());
}

void Hat::trigger (const Knobs8& knobs, float velocity)
{
    const float sr = sampleRate;
    const auto byte = [&knobs] (unsigned i) { return (float) std::min<int> (knobs[i], 127); };
    const float r = pitchRatio;

    frequency = pitchLo * std::pow (pitchHi / pitchLo, byte (0) / 127.0f);
    if (r != 1.0f)
        frequency *= r;

    const float hold = byte (7);
    const float shorten = hold <= 64.0f ? 1.0f : std::pow (holdDepth, (hold - 64.0f) / 63.0f);
    const float decayMs = decayLo * std::pow (decayHi / decayLo, byte (1) / 127.0f) * shorten;
    envelope.setFactor (std::exp (-2.302585f / (std::max (decayMs, 0.2f) * 0.001f * sr)));
    envelope.attackStep = 1.0f / (std::max (attackMs, 0.5f) * 0.001f * sr);
    float holdTime = holdMs;
    if (hold <= 63.0f)
    {
        const float below = (64.0f - hold) / 64.0f;
        holdTime += 250.0f * below * below;
    }
    const auto holdSamples = (std::uint32_t) std::floor (sr * std::max (holdTime, 0.0f) * 0.001f);

    const float n = byte (4) * noiseMax / 127.0f;
    metalMix = std::sqrt (std::max (0.0f, 1.0f - n));
    noiseMix = std::sqrt (std::max (0.0f, n));

    dirt = byte (5) * dirtMax / 127.0f;
    driveGain = 8.0f * dirt + 1.0f;
    normaliser = (dirt > 0.0f ? std::sqrt (std::tanh (driveGain) / driveGain) : 1.0f) / std::tanh (driveGain);
    postGain = 0.6f * outGain;

    float centre = bandLo * std::pow (bandHi / bandLo, byte (2) / 127.0f);
    if (r != 1.0f)
        centre = std::min (centre * r, 16000.0f);
    band.set (std::min (centre, 0.45f * sr), 1.0f / std::max (qLo * std::pow (qHi / qLo, byte (6) / 127.0f), 0.05f));

    float corner = highLo * std::pow (highHi / highLo, byte (3) / 127.0f);
    if (r != 1.0f)
        corner = std::min (corner * r, 12000.0f);
    highPass.set (std::min (corner, 0.45f * sr), 1.0f / std::max (highQ, 0.05f));

    if (! envelope.active())
    {
        std::copy (std::begin (g_startPhases), std::end (g_startPhases), phases.begin());
        noise.restart();
        band.clear();
        highPass.clear();
        dc.clear();
    }

    envelope.start (voice::clamp01 (velocity), holdSamples);
}

bool Hat::audible() const
{
    return envelope.active() || dc.ringing();
}

void Hat::silence()
{
    envelope.cut (sampleRate);
}

void Hat::renderMono (float* out, unsigned frames)
{
    const float ratios[6] = { 1.0f, ratio2, ratio3, ratio4, ratio5, ratio6 };
    float increments[6];
    for (unsigned k = 0; k < 6; ++k)
        increments[k] = ratios[k] * frequency / sampleRate;

    for (unsigned i = 0; i < frames; ++i)
    {
        float metal = 0.0f;
        for (unsigned k = 0; k < 6; ++k)
        {
            const float t = increments[k];
            phases[k] = voice::wrapPhase (phases[k] + t);
            metal += voice::pulseWave (phases[k], t, 0.5f);
        }
        metal /= 6.0f;

        const float noiseSample = noiseGain * noise.next();
        band.process (metal * metalMix + noiseSample * noiseMix);
        highPass.process (band.band);
        float y = highPass.high * postGain;
        if (dirt > 0.0f)
            y = std::tanh (y * driveGain) * normaliser;

        const float level = envelope.next();
        out[i] += dc.process (voice::clampTo (y * level * outputTrim, -1.0f, 1.0f));
    }
}
} // namespace vod
} // namespace engine
