#include "engine/machines/compact/MmSuperWave.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine
{
namespace mm
{
namespace
{
const ParamPoint g_filterAmountAnchors[3] = { { 0, -72.0f }, { 64, 0.0f }, { 127, 72.0f } };

const ParamInfo g_wave[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "pitch, plus or minus two octaves", .unit = ParamUnit::Semitones, .min = -24.0f, .max = 23.625f, .curve = ParamCurve::Linear },
    { .name = "DETUNE", .help = "how far apart the voices are tuned", .unit = ParamUnit::Percent, .min = 0.06f, .max = 8.0f, .curve = ParamCurve::Exponential },
    { .name = "WAVE", .help = "a narrow pulse, a square at the middle, a saw at the top", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "how far the detuning fans out", .unit = ParamUnit::Ratio, .min = 0.0f, .max = 1.6f, .curve = ParamCurve::Linear },
    { .name = "MIX", .help = "centre voice against the detuned ones", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SUB", .help = "the octave underneath", .unit = ParamUnit::Percent, .min = 0.0f, .max = 90.0f, .curve = ParamCurve::Linear },
    { .name = "RES", .help = "the peak at the filter's corner", .unit = ParamUnit::Ratio, .min = 0.7f, .max = 8.0f, .curve = ParamCurve::Linear },
    { .name = "TONE", .help = "where the band limit sits", .unit = ParamUnit::Hertz, .min = 350.0f, .max = 17000.0f, .curve = ParamCurve::Exponential },
};

const ParamInfo g_ensemble[kKnobsPerPanel] = {
    g_wave[0],
    { .name = "DETUNE", .help = "how far apart the voices are tuned", .unit = ParamUnit::Percent, .min = 0.06f, .max = 22.0f, .curve = ParamCurve::Exponential },
    { .name = "SHAPE", .help = "saw through to triangle", .unit = ParamUnit::Percent, .min = 2.0f, .max = 98.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "how far the detuning fans out", .unit = ParamUnit::Ratio, .min = 0.0f, .max = 2.4f, .curve = ParamCurve::Linear },
    g_wave[4],
    g_wave[5],
    { .name = "VOICES", .help = "how many oscillators", .unit = ParamUnit::Rounded, .min = 5.0f, .max = 12.0f, .curve = ParamCurve::Linear },
    g_wave[7],
};

const ParamInfo g_envelope[kKnobsPerPanel] = {
    { .name = "ATTACK", .help = "how long the note takes to arrive", .unit = ParamUnit::Millis, .min = 0.5f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "DECAY", .help = "how long it takes to fall to SUSTAIN", .unit = ParamUnit::Millis, .min = 2.0f, .max = 12000.0f, .curve = ParamCurve::Exponential },
    { .name = "SUSTN", .help = "where it holds while the key is down", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "RELEAS", .help = "how long it takes to go once the key is up", .unit = ParamUnit::Millis, .min = 2.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "F.AMT", .help = "how far the envelope moves the cutoff, down or up", .unit = ParamUnit::Semitones, .min = -72.0f, .max = 72.0f, .curve = ParamCurve::Linear, .points = g_filterAmountAnchors, .pointCount = 3 },
    { .name = "F.ATT", .help = "the cutoff's own attack", .unit = ParamUnit::Millis, .min = 0.5f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "F.DEC", .help = "the cutoff's own decay", .unit = ParamUnit::Millis, .min = 2.0f, .max = 12000.0f, .curve = ParamCurve::Exponential },
    { .name = "F.SUS", .help = "where the cutoff holds while the key is down", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
};

// Default bytes of the ENVELOPE panel: about 2 ms attack, the longest decay,
// full sustain, about 40 ms release, no filter movement, 2 ms and 400 ms for the
// cutoff's own attack and decay, full cutoff sustain.
const std::uint8_t g_envelopeDefaults[kKnobsPerPanel] = { 20, 127, 127, 46, 64, 20, 77, 127 };

const char* const g_names[] = { "SWAVE", "SWAVE-ENS" };

float startPhase (unsigned k) noexcept
{
    return 0.137f * (float) k;
}
} // namespace

SuperWave::SuperWave (Kind newKind, Flavour) : voiceKind (newKind)
{
    driftHz = 0.0f;
    outGain = 1.0f;
    applyTuning();
    // The drift is the kind's own: a tuned value does not survive.
    driftHz = voiceKind == Kind::Ensemble ? 0.9f : 0.0f;
    // Eight-knob triggers play over the envelope panel's defaults until a wide
    // trigger brings other values.
    wide = wideDefaults();
    setSampleRate (44100.0f);
    applyParams (wide, true);
}

const char* SuperWave::name() const
{
    return voice::kindName (g_names, voiceKind);
}

const ParamInfo* SuperWave::paramInfos() const
{
    return voiceKind == Kind::Ensemble ? g_ensemble : g_wave;
}

const ParamInfo* SuperWave::envelopeInfos()
{
    return g_envelope;
}

const char* SuperWave::panelName (unsigned panel) const
{
    return panel == 1 ? "ENVELOPE" : "WAVE";
}

const ParamInfo* SuperWave::panelInfos (unsigned panel) const
{
    return panel == 1 ? envelopeInfos() : paramInfos();
}

Wide SuperWave::wideDefaults() const
{
    Wide values;
    values.fill (64);
    std::copy (std::begin (g_envelopeDefaults), std::end (g_envelopeDefaults), values.begin() + kKnobsPerPanel);
    if (voiceKind == Kind::Single)
        values[6] = 0;
    return values;
}

bool SuperWave::audioRate (unsigned index) const
{
    return index == 0 || index == 1 || index == 2 || index == 7 || (index == 6 && voiceKind == Kind::Single);
}

std::vector<Coefficient> SuperWave::coefficients()
{
    return {
        { "driftHz", &driftHz, 0.0f, 4.0f },
        { "outGain", &outGain, 0.02f, 4.0f },
    };
}

void SuperWave::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    ampEnv.setSampleRate (sampleRate);
    filterEnv.setSampleRate (sampleRate);
    filter.sampleRate = sampleRate;
    output.setSampleRate (sampleRate);
    for (Smoother* s : { &detune, &spread, &wave, &mix, &sub, &tone, &resonance })
        s->setSampleRate (sampleRate);
    resonance.current = resonance.target = 0.7f;
    for (unsigned k = 0; k < kMaxVoices; ++k)
    {
        phase[k] = startPhase (k);
        driftPhase[k] = 0.61f * (float) k;
    }
}

void SuperWave::applyParams (const Wide& values, bool snap)
{
    const bool ensemble = voiceKind == Kind::Ensemble;
    const auto b = [&values] (unsigned i) { return byteOf (values[i]); };

    detune.set (std::pow (ensemble ? 366.66666f : 133.33333f, b (1) / 127.0f) * 0.0006f, snap);
    spread.set (b (3) / 127.0f * (ensemble ? 2.4f : 1.6f), snap);
    wave.set (b (2) * 0.96f / 127.0f + 0.02f, snap);
    mix.set (b (4) / 127.0f, snap);
    sub.set (b (5) * 0.9f / 127.0f, snap);
    tone.set (350.0f * std::pow (48.57143f, b (7) / 127.0f), snap);

    if (ensemble)
    {
        voices = (std::uint32_t) std::lround (b (6) * 7.0f / 127.0f + 5.0f);
        resonance.set (0.7f, snap);
    }
    else
    {
        voices = 7;
        resonance.set (b (6) * 7.3f / 127.0f + 0.7f, snap);
    }
    voices = std::clamp<std::uint32_t> (voices, 1u, kMaxVoices);

    pitch.update (note, values[0]);
    gain = outGain * 0.6f;
}

void SuperWave::configureEnvelopes (const Wide& values)
{
    const auto b = [&values] (unsigned i) { return byteOf (values[i]) / 127.0f; };
    const float releaseMs = 2.0f * std::pow (4000.0f, b (11));
    ampEnv.configure (0.5f * std::pow (8000.0f, b (8)), 2.0f * std::pow (6000.0f, b (9)), b (10), releaseMs);
    filterAmount = (byteOf (values[12]) - 64.0f) / 64.0f * 6.0f;
    filterEnv.configure (0.5f * std::pow (8000.0f, b (13)), 2.0f * std::pow (6000.0f, b (14)), b (15), releaseMs);
}

void SuperWave::trigger (const Knobs8& knobs, float velocity)
{
    Wide values = wide;
    std::copy (knobs.begin(), knobs.end(), values.begin());
    triggerWide (values, velocity);
}

void SuperWave::triggerWide (const Wide& values, float velocity)
{
    wide = values;
    applyParams (wide, true);
    configureEnvelopes (wide);

    if (ampEnv.idle())
    {
        for (unsigned k = 0; k < kMaxVoices; ++k)
            phase[k] = startPhase (k);
        subPhase = 0.0f;
        filter.clear();
        output.clear();
    }

    ampEnv.trigger (voice::clamp01 (velocity));
    filterEnv.trigger (1.0f);
}

void SuperWave::setParamsWhileSounding (const Knobs8& knobs)
{
    Wide values = wide;
    std::copy (knobs.begin(), knobs.end(), values.begin());
    setWideParamsWhileSounding (values);
}

void SuperWave::setWideParamsWhileSounding (const Wide& values)
{
    wide = values;
    applyParams (wide, false);
}

bool SuperWave::audible() const
{
    return ! ampEnv.idle() || output.ringing();
}

void SuperWave::release()
{
    ampEnv.release();
    filterEnv.release();
}

void SuperWave::silence()
{
    ampEnv.configure (0.5f, 20000.0f, 1.0f, 1.0f);
    ampEnv.release();
    filterEnv.release();
}

void SuperWave::render (float* left, float* right, unsigned frames)
{
    cursor.frame = 0;
    cursor.inRender = true;
    Machine::render (left, right, frames);
    cursor.inRender = false;
}

void SuperWave::renderMono (float* out, unsigned frames)
{
    const bool ensemble = voiceKind == Kind::Ensemble;
    const float f0 = pitch.blockHz();
    const float maxDetune = ensemble ? 0.22f : 0.08f;
    const float detuneSpan = std::log2 (maxDetune / 0.0006f);
    const float nyquistish = 0.45f * sampleRate;

    const unsigned at = cursor.begin();
    const float* modTune = modulationOf (audioRateIn, 0);
    const float* modDetune = modulationOf (audioRateIn, 1);
    const float* modWave = modulationOf (audioRateIn, 2);
    const float* modRes = ensemble ? nullptr : modulationOf (audioRateIn, 6);
    const float* modTone = modulationOf (audioRateIn, 7);

    const unsigned n = voices;
    const unsigned half = std::max (n / 2, 1u);
    const float driftInc = driftHz / sampleRate;

    for (unsigned i = 0; i < frames; ++i)
    {
        float J = detune.next();
        const float S = spread.next();
        float W = wave.next();
        const float M = mix.next();
        const float U = sub.next();
        float Y = tone.next();

        float f = f0;
        if (modTune != nullptr)
            f = f0 * std::exp2 (3.96875f * modTune[at + i]);
        if (modDetune != nullptr)
            J = voice::clampTo (J * std::exp2 (modDetune[at + i] * detuneSpan), 0.0006f, maxDetune);
        if (modWave != nullptr)
            W = voice::clampTo (W + 0.96f * modWave[at + i], 0.02f, 0.98f);
        if (modTone != nullptr)
            Y = voice::clampTo (Y * std::exp2 (5.602036f * modTone[at + i]), 350.0f, 17000.0f);

        const float driftDepth = 0.35f * J + 0.0035f;
        const float width = std::min (2.0f * W, 1.0f) * 0.45f + 0.05f;
        const float toSaw = std::max (2.0f * W - 1.0f, 0.0f);

        float centre = 0.0f;
        float sum = 0.0f;
        for (unsigned k = 0; k < n; ++k)
        {
            float o = 0.0f;
            if (k > 0)
            {
                o = (float) ((k + 1) / 2) / (float) half;
                if ((k & 1u) != 0)
                    o = -o;
            }
            float ratio = 1.0f + J * o * (1.0f + S * std::fabs (o));
            if (driftHz > 0.0f)
            {
                driftPhase[k] = wrapUp (driftPhase[k] + driftInc * (1.0f + 0.3f * (float) k));
                ratio += std::sin (voice::kTwoPi * driftPhase[k]) * driftDepth;
            }
            const float inc = ratio * f / sampleRate;
            const float p = wrapUp (phase[k] + inc);
            phase[k] = p;

            const float saw = 2.0f * p - 1.0f - voice::stepCorrection (p, inc);
            float v;
            if (ensemble)
            {
                v = saw + (2.0f * std::fabs (saw) - 1.0f - saw) * W;
            }
            else
            {
                float p2 = p + width;
                if (p2 >= 1.0f)
                    p2 -= 1.0f;
                const float pulse = (saw - (2.0f * p2 - 1.0f)) * 0.5f;
                v = (saw - pulse) * toSaw + pulse;
            }
            if (k == 0)
                centre = v;
            else
                sum += v;
        }
        if (n >= 2)
            sum /= (float) (n - 1);

        float mixed = centre * M + (1.0f - M) * sum;
        if (U > 0.0f)
        {
            subPhase = wrapUp (subPhase + 0.5f * f / sampleRate);
            mixed += U * std::sin (voice::kTwoPi * subPhase);
        }

        const float e = filterEnv.next();
        if (std::fabs (filterAmount) > 0.01f)
            Y = Y * std::exp2 (filterAmount * e);

        float Q = resonance.next();
        if (modRes != nullptr)
            Q = voice::clampTo (Q + 7.3f * modRes[at + i], 0.7f, 8.0f);

        float fc = std::min (nyquistish, std::max (std::min (Y, nyquistish), 20.0f));
        fc = std::max (fc, 10.0f);
        filter.set (fc, 1.0f / std::max (Q, 0.05f));
        filter.process (mixed * gain);

        out[i] += output.process (filter.low, ampEnv.next());
    }
    cursor.advance (frames);
}
} // namespace mm
} // namespace engine
