#include "engine/machines/compact/DrumsModal.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace drums
{
const ParamPoint g_modalTune[5] = { { 0, 45.0f }, { 32, 90.0f }, { 64, 180.0f }, { 96, 480.0f }, { 127, 1800.0f } };
const ParamPoint g_modalStrike[3] = { { 0, 500.0f }, { 64, 2000.0f }, { 127, 8000.0f } };
const ParamPoint g_modalDecay[5] = { { 0, 120.0f }, { 32, 300.0f }, { 64, 900.0f }, { 96, 2500.0f }, { 127, 6000.0f } };

namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "the pitch of the first mode", .unit = ParamUnit::Hertz, .min = 45.0f, .max = 1800.0f, .curve = ParamCurve::Exponential, .points = g_modalTune, .pointCount = 5 },
    { .name = "MATTER", .help = "harmonic through to inharmonic, at a fixed pitch", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "MODES", .help = "how many partials there are, and how loud the high ones are", .unit = ParamUnit::Floored, .min = 2.0f, .max = 8.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "stretches the upper ratios apart; the first mode does not move", .unit = ParamUnit::Count, .min = 0.0f, .max = 127.0f, .curve = ParamCurve::Linear },
    { .name = "STRIKE", .help = "soft mallet through to a hard bright contact", .unit = ParamUnit::Hertz, .min = 500.0f, .max = 8000.0f, .curve = ParamCurve::Exponential, .points = g_modalStrike, .pointCount = 3 },
    { .name = "DECAY", .help = "T20 of the first mode", .unit = ParamUnit::Millis, .min = 120.0f, .max = 6000.0f, .curve = ParamCurve::Exponential, .points = g_modalDecay, .pointCount = 5 },
    { .name = "DAMP", .help = "how much faster the high partials die than the first", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "PLACE", .help = "where it is struck, across the object; 50% would be the middle", .unit = ParamUnit::Percent, .min = 46.0f, .max = 12.0f, .curve = ParamCurve::Linear },
};
} // namespace

Modal::Modal (Flavour newFlavour) : flavour (newFlavour)
{
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
}

const char* Modal::name() const
{
    return "MODAL";
}

const ParamInfo* Modal::paramInfos() const
{
    return g_knobs;
}

Knobs8 Modal::defaults() const
{
    return { 64, 50, 64, 48, 48, 64, 44, 48 };
}

void Modal::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    for (Mode& mode : modes)
        mode.re = mode.im = 0.0f;
    mallet.sampleRate = sampleRate;
    dc.setRate (sampleRate);
    quietEnd.setRate (sampleRate);
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x3AC9F157u);
}

void Modal::trigger (const Knobs8& knobs, float velocity)
{
    const bool sounding = audible() && ! quietEnd.released;
    const float sr = sampleRate;
    const float matter = voice::unit (knobs[1]);
    const float modeCount = voice::unit (knobs[2]);
    const float spread = voice::unit (knobs[3]);
    const float s = voice::unit (knobs[4]);
    const float damp = voice::unit (knobs[6]);
    const float place = voice::unit (knobs[7]);

    float f1 = voice::breakpoint (g_modalTune, (float) std::min<int> (knobs[0], 127));
    if (pitchRatio != 1.0f)
        f1 *= pitchRatio;
    const float t20 = voice::breakpoint (g_modalDecay, (float) std::min<int> (knobs[5], 127)) * 0.001f;

    const float lambda = std::clamp (0.65f * std::pow (0.15384616f, s) / std::max (f1, 1e-3f), 0.00015f, 0.008f);
    exciterLength = std::max (lambda * sr, 2.0f);
    noiseFraction = 0.85f * std::pow (s, 1.3f);

    float malletCorner = std::min (std::max (voice::breakpoint (g_modalStrike, (float) std::min<int> (knobs[4], 127)), 1.2f * f1), 0.45f * sr);
    if (! (malletCorner > 0.0f))
        malletCorner = 10.0f;
    mallet.set (malletCorner, 1.4144272f);

    const float v = std::min (velocity, 1.0f);
    exciterGain = v > 0.0f ? 1.6f * std::pow (v, 0.7f) / (lambda * sr) : 0.0f;

    const float count = 2.0f + 6.0f * modeCount;
    const float x = 0.46f - 0.34f * place;
    const float placeNorm = std::max (std::sin (voice::kPi * x), 0.3f);
    float sumAbs = 0.0f;
    float sumSquares = 0.0f;
    for (unsigned i = 0; i < modes.size(); ++i)
    {
        const float n = (float) (i + 1);
        const float inharmonic = i == 0 ? 1.0f : (std::pow (n, 1.42f) + 0.13f * n * n) / 1.13f;
        const float harmonicLog = std::log2 (n);
        float ratio = std::exp2 (harmonicLog + (std::log2 (inharmonic) - harmonicLog) * matter);
        ratio = std::pow (ratio, 0.9f + 0.4f * spread);
        const float fn = ratio * f1;

        const float q = std::clamp (count - n + 1.0f, 0.0f, 1.0f);
        const float countFade = q * q * (3.0f - 2.0f * q);
        const float tilt = std::pow (ratio, -(1.3f - 0.75f * modeCount));
        const float placeWeight = std::min (std::fabs (std::sin (n * voice::kPi * x)) / placeNorm, 1.5f);

        Mode& mode = modes[i];
        mode.amplitude = tilt * placeWeight * countFade * voice::nyquistFade (fn, sr);
        sumAbs += std::fabs (mode.amplitude);
        sumSquares += mode.amplitude * mode.amplitude;

        const float t20n = std::max (t20 / std::pow (ratio, 0.1f + 1.1f * damp), std::min (t20, 0.05f));
        mode.radius = std::exp (-6.9077554f / (std::max (3.0f * t20n, 0.0001f) * sr));
        const float w = voice::kTwoPi * std::clamp (fn, 0.0f, 0.45f * sr) / sr;
        mode.cosW = std::cos (w);
        mode.sinW = std::sin (w);
    }
    const float g = std::clamp (1.0f / std::max ({ 0.45f * sumAbs, std::sqrt (sumSquares), 0.0001f }), 0.3f, 1.4f);
    for (Mode& mode : modes)
        mode.amplitude *= g;

    outputGain = 0.44f;

    if (! sounding)
    {
        for (Mode& mode : modes)
            mode.re = mode.im = 0.0f;
        mallet.clear();
        dc.clear();
        quietEnd.start();
    }

    noise.restart();
    exciterPosition = 0.0f;
}

void Modal::renderMono (float* out, unsigned frames)
{
    // Once ended the output is multiplied by 0, and a trigger clears the modes.
    if (quietEnd.ended)
        return;

    for (unsigned i = 0; i < frames; ++i)
    {
        float e = 0.0f;
        const bool exciting = exciterPosition < exciterLength;
        if (exciting)
        {
            e = std::sin (voice::kPi * exciterPosition / exciterLength);
            exciterPosition += 1.0f;
        }
        const float x = (noiseGain * noise.next() * noiseFraction + (1.0f - noiseFraction)) * e;
        mallet.process (x);
        const float u = (0.2f * x + mallet.low) * exciterGain;

        float sum = 0.0f;
        float energy = 0.0f;
        for (Mode& mode : modes)
        {
            mode.next (u);
            sum += mode.amplitude * mode.im;
            energy += std::fabs (mode.amplitude) * mode.magnitude();
        }

        if (! quietEnd.ended)
            quietEnd.next (outputGain * energy > 0.00001f || exciting);

        const float y = std::tanh (1.1f * outputGain * sum) / 1.1f;
        out[i] += quietEnd.apply (voice::softLimit (dc.process (y)));
    }
}
} // namespace drums
} // namespace engine
