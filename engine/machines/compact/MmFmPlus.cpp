#include "engine/machines/compact/MmFmPlus.h"

#include "engine/machines/compact/VoiceBlocks.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace mm
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "RATIOA", .help = "first pair ratio, sixteen steps from 0.5 to 16", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
    { .name = "TUNE", .help = "pitch, plus or minus two octaves, in half semitones", .unit = ParamUnit::Semitones, .min = -24.0f, .max = 23.625f, .curve = ParamCurve::Linear, .step = 0.5f },
    { .name = "INDEXA", .help = "how hard the first pair modulates", .unit = ParamUnit::Ratio, .min = 0.0f, .max = 10.0f, .curve = ParamCurve::Linear },
    { .name = "FDBK", .help = "the operator fed back into itself: pure, then edgy, then noise", .unit = ParamUnit::Percent, .min = 0.0f, .max = 90.0f, .curve = ParamCurve::Linear },
    { .name = "RATIOB", .help = "second pair ratio, the same sixteen steps", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
    { .name = "INDEXB", .help = "how hard the second pair modulates", .unit = ParamUnit::Ratio, .min = 0.0f, .max = 10.0f, .curve = ParamCurve::Linear },
    { .name = "ENVDEC", .help = "how fast the index falls after the note starts", .unit = ParamUnit::Millis, .min = 3.0f, .max = 3000.0f, .curve = ParamCurve::Exponential },
    { .name = "MIX", .help = "balance of the two pairs", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
};

unsigned ratioIndex (std::uint8_t byte) noexcept
{
    return (unsigned) byteOf (byte) >> 3;
}
} // namespace

const float FmPlus::ratios[16] = { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 11.0f, 13.0f, 16.0f };

FmPlus::FmPlus (Kind newKind, Flavour) : voiceKind (newKind)
{
    // No row of the tuning table carries this voice's name; the coefficients
    // keep the values above unless one is added.
    applyTuning();
    setSampleRate (44100.0f);
    Knobs8 knobs;
    knobs.fill (64);
    applyParams (knobs, true);
}

const char* FmPlus::name() const
{
    return "FM+";
}

const ParamInfo* FmPlus::paramInfos() const
{
    return g_knobs;
}

bool FmPlus::audioRate (unsigned index) const
{
    return index == 1 || index == 2 || index == 3 || index == 5;
}

std::vector<Coefficient> FmPlus::coefficients()
{
    return {
        { "indexSustain", &indexSustain, 0.0f, 1.0f },
        { "attackMs", &attackMs, 0.5f, 200.0f },
        { "decayMs", &decayMs, 20.0f, 30000.0f },
        { "sustain", &sustain, 0.0f, 1.0f },
        { "outGain", &outGain, 0.02f, 4.0f },
    };
}

void FmPlus::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    ampEnv.setSampleRate (sampleRate);
    indexEnv.sampleRate = sampleRate;
    oversampledRate = 2.0f * sampleRate;
    output.setSampleRate (sampleRate);
    for (Smoother* s : { &ratioA, &ratioB, &indexA, &indexB, &feedback, &mix })
        s->setSampleRate (sampleRate);

    // A fixed corner at 0.45 of the base rate, never above 18 kHz.
    const float fc = std::max (std::min (0.45f * oversampledRate, std::min (0.45f * sampleRate, 18000.0f)), 10.0f);
    filter.g = std::tan (voice::kPi * fc / oversampledRate);
    filter.k = 1.0f / 0.7f;
    filter.a1 = 1.0f / (1.0f + filter.g * (filter.g + filter.k));
    filter.a2 = filter.g * filter.a1;
    filter.s1 = filter.s2 = 0.0f;
}

void FmPlus::applyParams (const Knobs8& knobs, bool snap)
{
    const auto u = [&knobs] (unsigned i) { return byteOf (knobs[i]) / 127.0f; };
    ratioA.set (ratios[ratioIndex (knobs[0])], snap);
    ratioB.set (ratios[ratioIndex (knobs[4])], snap);
    indexA.set (10.0f * u (2), snap);
    indexB.set (10.0f * u (5), snap);
    feedback.set (0.9f * u (3), snap);
    mix.set (u (7), snap);

    const float envelopeMs = 3.0f * std::pow (1000.0f, u (6));
    indexEnv.pole = std::exp (-1.0f / (std::max (envelopeMs, 0.1f) * 0.001f * indexEnv.sampleRate));
    indexEnv.step = (1.0f - indexEnv.pole) * 1e-4f;

    pitch.update (note, knobs[1]);
    gain = outGain * 0.6f;
}

void FmPlus::trigger (const Knobs8& knobs, float velocity)
{
    applyParams (knobs, true);
    ampEnv.configure (attackMs, decayMs, sustain, releaseMs);
    if (ampEnv.idle())
    {
        phase.fill (0.0f);
        feedbackOut = 0.0f;
    }
    indexEnv.level = 1.0f;
    ampEnv.trigger (voice::clamp01 (velocity));
}

bool FmPlus::audible() const
{
    return ! ampEnv.idle() || output.ringing();
}

void FmPlus::silence()
{
    ampEnv.configure (0.5f, decayMs, sustain, 1.0f);
    ampEnv.release();
}

float FmPlus::lowPass (float x) noexcept
{
    const float band = filter.a1 * filter.s1 + filter.a2 * (x - filter.s2);
    const float low = filter.s2 + filter.g * band;
    filter.s1 = 2.0f * band - filter.s1;
    filter.s2 = 2.0f * low - filter.s2;
    if (std::fabs (filter.s1) < 1e-20f)
        filter.s1 = 0.0f;
    if (std::fabs (filter.s2) < 1e-20f)
        filter.s2 = 0.0f;
    return low;
}

void FmPlus::render (float* left, float* right, unsigned frames)
{
    cursor.frame = 0;
    cursor.inRender = true;
    Machine::render (left, right, frames);
    cursor.inRender = false;
}

void FmPlus::renderMono (float* out, unsigned frames)
{
    const float f0 = pitch.blockHz();
    const float perStep = 1.0f / oversampledRate;

    const unsigned at = cursor.begin();
    const float* modTune = modulationOf (audioRateIn, 1);
    const float* modIndexA = modulationOf (audioRateIn, 2);
    const float* modFeedback = modulationOf (audioRateIn, 3);
    const float* modIndexB = modulationOf (audioRateIn, 5);

    for (unsigned i = 0; i < frames; ++i)
    {
        const float rA = ratioA.next();
        const float rB = ratioB.next();
        float iA = indexA.next();
        float iB = indexB.next();
        float fb = feedback.next();
        const float m = mix.next();

        float f = f0;
        if (modTune != nullptr)
            f = f0 * std::exp2 (3.96875f * modTune[at + i]);
        if (modIndexA != nullptr)
            iA = voice::clampTo (iA + 10.0f * modIndexA[at + i], 0.0f, 10.0f);
        if (modIndexB != nullptr)
            iB = voice::clampTo (iB + 10.0f * modIndexB[at + i], 0.0f, 10.0f);
        if (modFeedback != nullptr)
            fb = voice::clampTo (fb + 0.9f * modFeedback[at + i], 0.0f, 0.9f);

        const float level = indexEnv.level * indexEnv.pole - indexEnv.step;
        indexEnv.level = level > 0.0f ? level : 0.0f;
        const float share = indexEnv.level * (1.0f - indexSustain) + indexSustain;
        iA *= share;
        iB *= share;

        const float incA1 = rA * f * perStep;
        const float incCarrier = f * perStep;
        const float incB1 = rB * f * perStep;

        float low = 0.0f;
        for (int sub = 0; sub < 2; ++sub)
        {
            phase[0] = wrapUp (phase[0] + incA1);
            phase[1] = wrapUp (phase[1] + incCarrier);
            phase[2] = wrapUp (phase[2] + incB1);
            phase[3] = wrapUp (phase[3] + incCarrier);

            const float opA1 = std::sin (voice::kTwoPi * phase[0] + fb * feedbackOut);
            feedbackOut = opA1;
            const float carrierB = std::sin (voice::kTwoPi * phase[3] + iB * std::sin (voice::kTwoPi * phase[2]));
            const float x = std::sin (voice::kTwoPi * phase[1] + iA * opA1 + m * iB * carrierB);
            low = lowPass (x);
        }

        out[i] += output.process (low * gain, ampEnv.next());
    }
    cursor.advance (frames);
}
} // namespace mm
} // namespace engine
