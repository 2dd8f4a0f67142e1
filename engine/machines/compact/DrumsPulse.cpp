#include "engine/machines/compact/DrumsPulse.h"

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
    { .name = "TUNE", .help = "the pitch of the first oscillator", .unit = ParamUnit::Hertz, .min = 60.0f, .max = 5000.0f, .curve = ParamCurve::Exponential },
    { .name = "SHAPE", .help = "the pulse's width: square and hollow to thin and nasal", .unit = ParamUnit::Percent, .min = 5.0f, .max = 95.0f, .curve = ParamCurve::Linear },
    { .name = "LOGIC", .help = "clean sum through to ring and logic products", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DIVIDE", .help = "subharmonic content", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SWEEP", .help = "pitch transient, down 36 to up 48 semitones", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "how long it rings", .unit = ParamUnit::Millis, .min = 10.0f, .max = 3000.0f, .curve = ParamCurve::Exponential },
    { .name = "COLOR", .help = "how bright the tone is: the corner of its low pass", .unit = ParamUnit::Hertz, .min = 500.0f, .max = 18000.0f, .curve = ParamCurve::Exponential },
    { .name = "DRIVE", .help = "saturation, as pre gain", .unit = ParamUnit::Decibels, .min = 0.0f, .max = 20.0f, .curve = ParamCurve::Power, .exponent = 1.1f },
};
} // namespace

Pulse::Pulse (Flavour newFlavour) : flavour (newFlavour)
{
    setSampleRate (44100.0f);
}

const char* Pulse::name() const
{
    return "PULSE";
}

const ParamInfo* Pulse::paramInfos() const
{
    return g_knobs;
}

void Pulse::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    lowPass.sampleRate = sampleRate;
    dc.setRate (sampleRate);
}

void Pulse::trigger (const Knobs8& knobs, float velocity)
{
    const float sr = sampleRate;
    const float s = voice::unit (knobs[4]);

    float f = 60.0f * std::pow (83.333336f, voice::unit (knobs[0]));
    if (pitchRatio != 1.0f)
        f = std::min (f * pitchRatio, 0.2f * sr);
    const float x = freeAmount;
    if (x > 0.5f)
    {
        const float z = std::min (2.0f * (x - 0.5f), 1.0f);
        f *= std::exp2 (voice::freeSigned (freeSeed, 0x82C138B7u) * 6.0f * z / 1200.0f);
    }
    baseFrequency = f;

    width = 0.05f + 0.9f * voice::unit (knobs[1]);
    logic = voice::unit (knobs[2]);
    divide = voice::unit (knobs[3]);

    sweep = s < 0.5f ? -36.0f * (1.0f - 2.0f * s) : 48.0f * std::pow (2.0f * (s - 0.5f), 1.5f);
    const float sweepMs = 12.0f + 60.0f * (1.0f - 2.0f * std::fabs (s - 0.5f));
    sweepFactor = std::exp (-1.0f / (std::max (sweepMs, 0.1f) * 0.001f * sr));
    sweepEpsilon = (1.0f - sweepFactor) * 0.0001f;

    const float decaySamples = std::max (10.0f * std::pow (300.0f, voice::unit (knobs[5])) * sr / 1000.0f, 1.0f);

    colorCorner = std::min (500.0f * std::pow (36.0f, voice::unit (knobs[6])), 0.45f * sr);
    lowPass.set (colorCorner, 1.4144272f);
    drive.set (voice::unit (knobs[7]));

    triggerVelocity = voice::clamp01 (velocity);
    velocityGain = std::pow (triggerVelocity, 0.7f);
    samplesSinceTrigger = 0;

    if (envelope.idle())
    {
        lowPass.clear();
        dc.clear();
        dividerSign = 1.0f;
        if (x > 0.0f)
        {
            phase1 = voice::freeUnit (freeSeed, 0xD6458CC6u);
            phase2 = voice::freeUnit (freeSeed, 0x747D067Fu);
            dividerPhase = dividerPrevious = phase1;
        }
    }

    sweepEnvelope = 1.0f;
    envelope.start (1.0f / std::max (0.0003f * sr, 1.0f), decaySamples, 0.1f);
}

bool Pulse::audible() const
{
    return envelope.attacking || envelope.position < 1.0f || dc.ringing();
}

void Pulse::silence()
{
    envelope.fastRelease (sampleRate);
}

void Pulse::renderMono (float* out, unsigned frames)
{
    const float invRate = 1.0f / sampleRate;
    const float width1 = std::clamp (width, 0.02f, 0.98f);
    const float width2 = std::clamp (0.12f + 0.55f * width, 0.02f, 0.98f);
    float blockPeak = 0.0f;
    float pitch = currentPitch;
    for (unsigned i = 0; i < frames; ++i)
    {
        sweepEnvelope = std::max (0.0f, sweepEnvelope * sweepFactor - sweepEpsilon);
        pitch = std::exp2 (sweepEnvelope * sweep / 12.0f) * baseFrequency;

        const float dt = pitch * invRate;
        phase1 = voice::wrapPhase (phase1 + dt);
        const float p1 = voice::pulseWave (phase1, dt, width1);

        const float dt2 = 1.4983f * dt;
        phase2 = voice::wrapPhase (phase2 + dt2);
        const float p2 = voice::pulseWave (phase2, dt2, width2);

        dividerPhase = voice::wrapPhase (dividerPhase + dt);
        if (dividerPhase < dividerPrevious)
            dividerSign = -dividerSign;
        dividerPrevious = dividerPhase;

        const float sum = 0.5f * (p1 + p2);
        const float mixed = sum + logic * (p1 * p2 - sum);
        const float voiced = 0.6f * divide * dividerSign * std::fabs (p1) + (1.0f - 0.6f * divide) * mixed;

        lowPass.process (voiced * envelope.next() * velocityGain);
        const float output = voice::softLimit (dc.process (drive.process (lowPass.low) * 0.56f));
        blockPeak = std::max (blockPeak, std::fabs (output));
        out[i] += output;
    }
    peak = blockPeak;
    currentPitch = pitch;
    samplesSinceTrigger += frames;
}

bool Pulse::voiceView (VoiceView& view) const
{
    const bool sounding = voice::viewHead (view, audible(), note, triggerVelocity, samplesSinceTrigger, sampleRate);
    if (sounding)
    {
        view.level = voice::clamp01 (envelope.level);
        view.stage = samplesSinceTrigger < (std::uint64_t) std::floor (0.0003f * sampleRate) + 1 ? 1 : 2;
    }
    else
    {
        view.level = 0.0f;
        view.stage = 0;
    }
    const float values[] = { colorCorner, currentPitch, width, logic, divide, dividerSign, sweep, colorCorner, peak };
    std::copy (std::begin (values), std::end (values), view.values.begin());
    return true;
}
} // namespace drums
} // namespace engine
