#include "engine/machines/compact/DrumsMembrane.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine
{
namespace drums
{
const ParamPoint g_membraneTune[5] = { { 0, 40.0f }, { 32, 75.0f }, { 64, 145.0f }, { 96, 290.0f }, { 127, 600.0f } };
const ParamPoint g_membraneStrike[3] = { { 0, 400.0f }, { 64, 1800.0f }, { 127, 9000.0f } };
const ParamPoint g_membraneDecay[5] = { { 0, 80.0f }, { 32, 160.0f }, { 64, 360.0f }, { 96, 900.0f }, { 127, 2200.0f } };

namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "the head's first mode", .unit = ParamUnit::Hertz, .min = 40.0f, .max = 600.0f, .curve = ParamCurve::Exponential, .points = g_membraneTune, .pointCount = 5 },
    { .name = "TIGHT", .help = "how tight the head is, which sets where the partials sit", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "BODY", .help = "how much of the head above its fundamental is excited, and how long it lasts", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "STRIKE", .help = "hardness of the hit", .unit = ParamUnit::Hertz, .min = 400.0f, .max = 9000.0f, .curve = ParamCurve::Exponential, .points = g_membraneStrike, .pointCount = 3 },
    { .name = "BEND", .help = "how far the pitch falls as the head relaxes", .unit = ParamUnit::Percent, .min = 0.0f, .max = 35.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "T20 of the first mode", .unit = ParamUnit::Millis, .min = 80.0f, .max = 2200.0f, .curve = ParamCurve::Exponential, .points = g_membraneDecay, .pointCount = 5 },
    { .name = "AIR", .help = "breath around the head, and rattle that follows it", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Power, .exponent = 2.0f },
    { .name = "SHELL", .help = "the drum under the head: none, through to a deep shell", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Power, .exponent = 0.9f },
};

// ratio_n = 2^(a_n TIGHT + b_n): a circular membrane at TIGHT 0, harmonic at 127.
const float g_ratioSlope[5] = { 0.0f, 0.3282537f, 0.49072647f, 0.8015058f, 0.7774426f };
const float g_ratioBase[5] = { 0.0f, 0.6717463f, 1.094236f, 1.1984942f, 1.5444854f };

// Velocity 100 of 127 leaves the air at its knob level.
constexpr float kUnityVelocity = 0.78740156f;
} // namespace

Membrane::Membrane (Flavour newFlavour) : flavour (newFlavour)
{
    setSampleRate (44100.0f);
    exciterNoise.seed (0x13579BDFu); // until the engine sets the rate
    airNoise.seed (0x13579BDFu);
}

const char* Membrane::name() const
{
    return "MEMBRANE";
}

const ParamInfo* Membrane::paramInfos() const
{
    return g_knobs;
}

Knobs8 Membrane::defaults() const
{
    return { 64, 64, 48, 48, 40, 64, 32, 40 };
}

void Membrane::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    const float sr = sampleRate;
    for (Mode& mode : head)
        mode.re = mode.im = 0.0f;
    shell.re = shell.im = 0.0f;
    mallet.sampleRate = breathA.sampleRate = breathB.sampleRate = rattle.sampleRate = sr;
    followerCoefficient = std::exp (-voice::kTwoPi * std::clamp (std::min (0.49f * sr, 25.0f), 20.0f, 25.0f) / sr);
    follower = 0.0f;
    dc.setRate (sr);
    quietEnd.setRate (sr);
    exciterNoiseGain = airNoiseGain = voice::noiseGain (sr);
    exciterNoise.seed (0x6E2B91D5u);
    airNoise.seed (0x91F3C20Bu);
}

void Membrane::trigger (const Knobs8& knobs, float velocity)
{
    const bool sounding = audible() && ! quietEnd.released;
    const float sr = sampleRate;
    const float tight = voice::unit (knobs[1]);
    const float beta = voice::unit (knobs[2]);
    const float sigma = voice::unit (knobs[3]);
    const float bendKnob = voice::unit (knobs[4]);
    const float alpha = voice::unit (knobs[6]);
    const float shellKnob = voice::unit (knobs[7]);

    float f1 = voice::breakpoint (g_membraneTune, (float) std::min<int> (knobs[0], 127));
    if (pitchRatio != 1.0f)
        f1 *= pitchRatio;
    const float t = voice::breakpoint (g_membraneDecay, (float) std::min<int> (knobs[5], 127)) * 0.001f;

    float sumAbs = 0.0f;
    float sumSquares = 0.0f;
    for (unsigned i = 0; i < head.size(); ++i)
    {
        Mode& mode = head[i];
        const float ratio = std::exp2 (g_ratioSlope[i] * tight + g_ratioBase[i]);
        mode.frequency = ratio * f1;
        mode.amplitude = voice::nyquistFade (mode.frequency, sr) / std::pow (ratio, 1.9f - 1.3f * beta);
        mode.t60 = 3.0f * std::max (t / std::pow (ratio, 2.0f - 1.2f * beta), std::min (t, 0.03f));
        mode.radius = std::exp (-6.9077554f / (std::max (mode.t60, 0.0001f) * sr));
        sumAbs += std::fabs (mode.amplitude);
        sumSquares += mode.amplitude * mode.amplitude;
    }
    const float g = std::clamp (1.0f / std::max ({ 0.45f * sumAbs, std::sqrt (sumSquares), 0.0001f }), 0.3f, 1.4f);
    for (Mode& mode : head)
        mode.amplitude *= g;

    shell.frequency = std::min (0.85f * f1 * std::pow (0.49411762f, shellKnob), 0.45f * sr);
    shellLevel = std::pow (shellKnob, 0.9f) * g;
    shell.t60 = 3.0f * std::clamp (0.45f * t, 0.05f, 1.2f);
    shell.radius = std::exp (-6.9077554f / (shell.t60 * sr));
    const float shellW = voice::kTwoPi * shell.frequency / sr;
    shell.cosW = std::cos (shellW);
    shell.sinW = std::sin (shellW);

    bendAmount = bendKnob;
    bendFactor = std::exp (-1.0f / (std::max (30.0f + 120.0f * bendKnob, 0.1f) * 0.001f * sr));
    bendEpsilon = (1.0f - bendFactor) * 0.0001f;
    retuneCounter = 0;

    const float lambda = std::clamp (0.65f * std::pow (0.15384616f, sigma) / std::max (f1, 1e-3f), 0.00015f, 0.008f);
    exciterLength = lambda * sr > 2.0f ? lambda * sr : 2.0f;
    noiseFraction = 0.7f * std::pow (sigma, 1.3f);
    const float v = velocity > 0.0f ? std::min (velocity, 1.0f) : 0.0f;
    triggerVelocity = v;
    exciterGain = 1.6f * std::pow (v, 0.7f) / (sr * lambda);

    mallet.set (std::min (std::max (voice::breakpoint (g_membraneStrike, (float) std::min<int> (knobs[3], 127)), 1.2f * f1), 0.45f * sr), 1.4144272f);
    breathA.set (std::min (std::max (std::min (3.0f * f1, 1800.0f), 400.0f), 0.45f * sr), 0.8333333f);
    breathB.set (std::min (std::max (std::min (9.0f * f1, 6000.0f), 1500.0f), 0.45f * sr), 1.0f);
    rattle.set (std::min (std::max (std::min (6.0f * f1, 4000.0f), 900.0f), 0.45f * sr), 0.5f);

    const float k = std::fabs (v - kUnityVelocity) < 0.0001f ? 1.0f : std::pow (v / kUnityVelocity, 1.3f);
    airLevel = 0.84f * alpha * alpha * k;
    airAttackLength = (std::uint32_t) std::max (0.001f * sr, 1.0f);
    airDecay = std::exp (-6.9077554f / (std::max (3.0f * std::min (0.4f * t, 0.4f), 0.0001f) * sr));

    if (! sounding)
    {
        for (Mode& mode : head)
            mode.re = mode.im = 0.0f;
        shell.re = shell.im = 0.0f;
        mallet.clear();
        breathA.clear();
        breathB.clear();
        rattle.clear();
        follower = 0.0f;
        airEnvelope = 0.0f;
        airAttacking = false;
        airCounter = 0;
        dc.clear();
        quietEnd.start();
    }

    exciterNoise.restart();
    airNoise.restart();
    if (freeAmount > 0.0f)
    {
        const std::uint32_t h = voice::freeHash (freeSeed, 0x82C138B7u);
        airNoise.state = (h ^ (h >> 16)) | 1u;
    }
    bendEnvelope = 1.0f;
    exciterPosition = 0.0f;
    airAttacking = true;
    airCounter = 0;
    samplesSinceTrigger = 0;
}

void Membrane::retune() noexcept
{
    const float top = 0.45f * sampleRate;
    for (Mode& mode : head)
    {
        const float w = voice::kTwoPi * std::min (mode.frequency * bend, top) / sampleRate;
        mode.cosW = std::cos (w);
        mode.sinW = std::sin (w);
    }
}

void Membrane::renderMono (float* out, unsigned frames)
{
    // Once ended the output is multiplied by 0, and a trigger clears the resonators.
    if (quietEnd.ended)
    {
        peak = 0.0f;
        heldPeak *= std::exp (-(float) frames / (0.05f * sampleRate));
        samplesSinceTrigger += frames;
        return;
    }

    float blockPeak = 0.0f;
    for (unsigned i = 0; i < frames; ++i)
    {
        bendEnvelope = std::max (0.0f, bendEnvelope * bendFactor - bendEpsilon);
        bend = 1.0f + 0.35f * bendAmount * bendEnvelope;
        if (retuneCounter == 0)
            retune();
        retuneCounter = (retuneCounter + 1) & 31u;

        float x0 = 0.0f;
        const bool exciting = exciterPosition < exciterLength;
        if (exciting)
        {
            x0 = std::sin (voice::kPi * exciterPosition / exciterLength);
            exciterPosition += 1.0f;
        }
        const float x = (exciterNoiseGain * exciterNoise.next() * noiseFraction + (1.0f - noiseFraction)) * x0;
        mallet.process (x);
        const float u = (0.2f * x + mallet.low) * exciterGain;

        float sum = 0.0f;
        for (Mode& mode : head)
        {
            mode.next (u);
            sum += mode.amplitude * mode.im;
        }
        shell.next (u);
        const float headOut = outputGain * (sum + shellLevel * shell.im);

        breathA.process (airNoiseGain * airNoise.next());
        breathB.process (airNoiseGain * airNoise.next());
        rattle.process (airNoiseGain * airNoise.next());
        const float breath = 0.5f * (breathA.band + breathB.band);

        const float level = std::fabs (headOut);
        follower = level + (follower - level) * followerCoefficient;
        if (follower < 1e-20f)
            follower = 0.0f;
        const float rattleOut = follower * rattle.band * 0.5f;

        if (airAttacking)
        {
            ++airCounter;
            if (airCounter >= airAttackLength)
            {
                airEnvelope = 1.0f;
                airAttacking = false;
            }
            else
            {
                airEnvelope = 0.5f - 0.5f * std::cos (voice::kPi * (float) airCounter / (float) airAttackLength);
            }
        }
        else
        {
            airEnvelope *= airDecay;
            if (airEnvelope < 1e-20f)
                airEnvelope = 0.0f;
        }
        const bool airAudible = airLevel > 0.0f && airEnvelope > 0.000001f;

        if (! quietEnd.ended)
        {
            float energy = 0.0f;
            for (const Mode& mode : head)
                energy += std::fabs (mode.amplitude) * mode.magnitude();
            energy += std::fabs (shellLevel) * shell.magnitude();
            energy *= outputGain;
            quietEnd.next (energy > 0.00001f || airAudible || exciting);
        }

        air = airEnvelope * airLevel;
        const float y = std::tanh ((breath + rattleOut) * air + headOut);
        const float output = quietEnd.apply (voice::softLimit (dc.process (y)));
        blockPeak = std::max (blockPeak, std::fabs (output));
        out[i] += output;
    }
    peak = blockPeak;
    heldPeak = std::max (heldPeak * std::exp (-(float) frames / (0.05f * sampleRate)), peak);
    samplesSinceTrigger += frames;
}

bool Membrane::voiceView (VoiceView& view) const
{
    const bool sounding = voice::viewHead (view, audible(), note, triggerVelocity, samplesSinceTrigger, sampleRate);
    const bool exciting = exciterPosition < exciterLength;
    if (sounding)
    {
        view.level = voice::clamp01 (heldPeak);
        view.stage = exciting ? 1 : 2;
    }
    else
    {
        view.level = 0.0f;
        view.stage = 0;
    }
    const float values[] = { head[0].frequency * bend, bend, shell.frequency, shellLevel, air, exciting ? 1.0f : 0.0f,
                             head[0].t60, peak };
    std::copy (std::begin (values), std::end (values), view.values.begin() + 1);
    return true;
}
} // namespace drums
} // namespace engine
