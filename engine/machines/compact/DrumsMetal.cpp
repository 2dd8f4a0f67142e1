#include "engine/machines/compact/DrumsMetal.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine
{
namespace drums
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "the pitch the partials sit on", .unit = ParamUnit::Hertz, .min = 180.0f, .max = 3200.0f, .curve = ParamCurve::Exponential },
    { .name = "METAL", .help = "ordered through to inharmonic, and more ring", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "pushes the outer partials apart, each way", .unit = ParamUnit::Percent, .min = 0.0f, .max = 12.0f, .curve = ParamCurve::Linear },
    { .name = "STRIKE", .help = "how hard it is hit: the front of the metal and a bright contact", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Power, .exponent = 0.8f },
    { .name = "DECAY", .help = "how long the metal rings", .unit = ParamUnit::Millis, .min = 18.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "COLOR", .help = "where the band sits", .unit = ParamUnit::Hertz, .min = 600.0f, .max = 14000.0f, .curve = ParamCurve::Exponential },
    { .name = "SIZZLE", .help = "noise blended into the metal", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DRIVE", .help = "saturation, as pre gain", .unit = ParamUnit::Decibels, .min = 0.0f, .max = 20.0f, .curve = ParamCurve::Power, .exponent = 1.1f },
};

// ratio_i = 2^(a_i METAL + b_i): 1, sqrt 2, sqrt 3, 2, 1 + sqrt 2, 3 at METAL 0.
const float g_ratioSlope[6] = { 0.0f, 0.033282816f, 0.16287386f, 0.44942927f, 0.658744f, 0.78603876f };
const float g_ratioBase[6] = { 0.0f, 0.49978215f, 0.7924389f, 1.0f, 1.2714257f, 1.5849625f };
const float g_spreadWeight[6] = { -1.0f, -0.6f, -0.2f, 0.2f, 0.6f, 1.0f };
const float g_startPhases[6] = { 0.0f, 0.17f, 0.34f, 0.51f, 0.68f, 0.85f };
const std::uint32_t g_phaseSalts[6] = { 0xD6458CC6u, 0x747D067Fu, 0x12B48038u, 0xB0EBF9F1u, 0x4F2373AAu, 0xED5AED63u };
} // namespace

Metal::Metal (Flavour newFlavour) : flavour (newFlavour)
{
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
}

const char* Metal::name() const
{
    return "METAL";
}

const ParamInfo* Metal::paramInfos() const
{
    return g_knobs;
}

void Metal::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    band.sampleRate = highPass.sampleRate = contact.sampleRate = sampleRate;
    envelope.cleanEnd = true;
    dc.setRate (sampleRate);
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x2FD8A641u);
    std::copy (std::begin (g_startPhases), std::end (g_startPhases), phases.begin());
}

void Metal::trigger (const Knobs8& knobs, float velocity)
{
    const float tune = voice::unit (knobs[0]);
    const float metal = voice::unit (knobs[1]);
    const float spread = voice::unit (knobs[2]);
    const float sigma = voice::unit (knobs[3]);
    const float decay = voice::unit (knobs[4]);
    const float color = voice::unit (knobs[5]);
    const float sizzleKnob = voice::unit (knobs[6]);
    const float sr = sampleRate;
    const float rho = pitchRatio;

    float f = 180.0f * std::pow (17.777779f, tune);
    if (rho != 1.0f)
        f *= rho;
    const float x = freeAmount;
    if (x > 0.5f)
    {
        const float z = std::min (2.0f * (x - 0.5f), 1.0f);
        f *= std::exp2 (voice::freeSigned (freeSeed, 0x82C138B7u) * 6.0f * z / 1200.0f);
    }
    baseFrequency = f;

    const float s = 0.12f * spread;
    const float nyquist = 0.43f * sr;
    for (unsigned i = 0; i < 6; ++i)
    {
        ratios[i] = std::exp2 (g_ratioSlope[i] * metal + g_ratioBase[i]) * (1.0f + g_spreadWeight[i] * s);
        const float fp = ratios[i] * f;
        increments[i] = fp / sr;
        gains[i] = voice::nyquistFade (fp, sr);
        if (fp >= nyquist)
            gains[i] = 0.0f;
    }

    ringMix = 0.2f + 0.35f * metal;
    sizzle = sizzleKnob;

    strike = std::pow (sigma, 0.8f);
    contact.set (std::min (5000.0f * std::pow (2.4f, sigma), 0.45f * sr), 1.4144272f);
    const float contactMs = 0.6f + 2.4f * sigma;
    front = 1.0f;
    frontFactor = std::exp (-1.0f / ((0.004f + 0.026f * sigma) * sr));

    const float decaySamples = std::max (18.0f * std::pow (222.22223f, decay) * sr / 1000.0f, 1.0f);

    float centre = 600.0f * std::pow (23.333334f, color);
    centre = rho != 1.0f ? std::min ({ centre * rho, 16000.0f, 0.45f * sr }) : std::min (centre, 0.45f * sr);
    bandCentre = centre;
    band.set (centre, 1.0f / std::max (0.8f + 2.0f * sizzleKnob, 0.05f));

    float corner = 300.0f * std::pow (30.0f, 0.8f * color);
    if (rho != 1.0f)
        corner = std::min (corner * rho, 12000.0f);
    corner = std::min (corner, 0.45f * sr);
    highPassCorner = corner;
    highPass.set (corner, 1.4144272f);

    drive.set (voice::unit (knobs[7]));

    triggerVelocity = voice::clamp01 (velocity);
    velocityGain = std::pow (triggerVelocity, 0.7f);
    samplesSinceTrigger = 0;

    if (envelope.idle())
    {
        band.clear();
        highPass.clear();
        contact.clear();
        dc.clear();
        noise.restart();
        reseedCountdown = 0;
        if (strike > 0.0f)
        {
            const std::uint32_t h = voice::freeHash (freeSeed, 0x20F8B270u);
            hitSeed = h ^ (h >> 16);
            const auto draws = (std::uint32_t) std::floor (contactMs * 0.001f * sr);
            if (draws == 0)
                noise.state = hitSeed | 1u;
            else
                reseedCountdown = 2 * draws;
        }
        if (x > 0.0f)
        {
            for (unsigned i = 0; i < 6; ++i)
                phases[i] = voice::freeUnit (freeSeed, g_phaseSalts[i]);
            lastNoise = 0.0f;
        }
    }

    envelope.start (1.0f / std::max (0.0004f * sr, 1.0f), decaySamples, 0.15f);
    contactBump.start (std::max (contactMs * sr / 1000.0f, 2.0f));
}

bool Metal::audible() const
{
    return envelope.attacking || envelope.position < 1.0f || dc.ringing();
}

void Metal::silence()
{
    envelope.fastRelease (sampleRate);
}

float Metal::drawNoise() noexcept
{
    if (reseedCountdown > 0 && --reseedCountdown == 0)
        noise.state = hitSeed | 1u;
    return noiseGain * noise.next();
}

void Metal::renderMono (float* out, unsigned frames)
{
    float blockPeak = 0.0f;
    for (unsigned n = 0; n < frames; ++n)
    {
        float o[6];
        for (unsigned i = 0; i < 6; ++i)
        {
            if (gains[i] <= 0.0f)
            {
                o[i] = 0.0f;
                continue;
            }
            const float dt = increments[i];
            phases[i] = voice::wrapPhase (phases[i] + dt);
            o[i] = voice::pulseWave (phases[i], dt, 0.5f) * gains[i];
        }

        const float ring = (o[0] * o[3] + o[1] * o[4] + o[2] * o[5]) / 3.0f;
        const float sum = (o[0] + o[1] + o[2] + o[3] + o[4] + o[5]) / 6.0f;
        float metal = ringMix * ring + (1.0f - ringMix) * sum;
        if (sizzle > 0.0f)
            metal = metal * (1.0f - 0.5f * sizzle) + sizzle * 0.5f * drawNoise();

        const float q = drawNoise();
        const float difference = q - lastNoise;
        lastNoise = q;
        contact.process (difference * contactBump.next() * strike);
        const float c = contact.low;

        band.process (metal);
        const float e = envelope.next();
        highPass.process (band.band);
        const float h = highPass.high;

        const float x = (1.0f + 3.0f * strike * front) * h * e * velocityGain * 2.0f * drive.pre;
        front *= frontFactor;
        if (front < 1e-20f)
            front = 0.0f; // long after the strike: keep it out of the denormals
        const float y = voice::Drive::shape (x) * drive.post * 0.3f + c * 0.35f * velocityGain;

        const float output = voice::softLimit (dc.process (y));
        blockPeak = std::max (blockPeak, std::fabs (output));
        out[n] += output;
    }
    peak = blockPeak;
    samplesSinceTrigger += frames;
}

bool Metal::voiceView (VoiceView& view) const
{
    const bool sounding = voice::viewHead (view, audible(), note, triggerVelocity, samplesSinceTrigger, sampleRate);
    if (sounding)
    {
        view.level = voice::clamp01 (envelope.level);
        view.stage = samplesSinceTrigger < (std::uint64_t) std::floor (0.0004f * sampleRate) + 1 ? 1 : 2;
    }
    else
    {
        view.level = 0.0f;
        view.stage = 0;
    }
    const float values[] = { bandCentre, baseFrequency, ringMix, sizzle, 1.0f + 3.0f * strike * front, strike,
                             bandCentre, highPassCorner, peak };
    std::copy (std::begin (values), std::end (values), view.values.begin());
    return true;
}
} // namespace drums
} // namespace engine
