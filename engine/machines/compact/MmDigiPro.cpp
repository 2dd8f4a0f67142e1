#include "engine/machines/compact/MmDigiPro.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine
{
namespace mm
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "WAVE", .help = "which waveform", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TUNE", .help = "pitch, plus or minus two octaves", .unit = ParamUnit::Semitones, .min = -24.0f, .max = 23.625f, .curve = ParamCurve::Linear },
    { .name = "FOLD", .help = "adds harmonics without changing pitch", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DETUNE", .help = "between the two oscillators", .unit = ParamUnit::Percent, .min = 0.02f, .max = 6.0f, .curve = ParamCurve::Exponential },
    { .name = "NOISE", .help = "noise against the oscillators", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "BRIGHT", .help = "where the filter sits", .unit = ParamUnit::Hertz, .min = 180.0f, .max = 17000.0f, .curve = ParamCurve::Exponential },
    { .name = "RES", .help = "resonance of that filter", .unit = ParamUnit::Ratio, .min = 0.5f, .max = 12.0f, .curve = ParamCurve::Exponential },
    { .name = "GRIT", .help = "word length and sample rate together", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
};

const char* const g_names[] = { "DPRO-DDRW", "DPRO-DENS" };

const float g_startPhases[DigiPro::kMaxOscillators] = { 0.0f, 0.113f, 0.226f, 0.339f, 0.452f, 0.565f };

constexpr float kLog2Of3 = 1.5849625f;
constexpr float kLog2Of5 = 2.3219281f;
constexpr float kLog2Of7 = 2.8073549f;
} // namespace

DigiPro::DigiPro (Kind newKind, Flavour) : voiceKind (newKind)
{
    applyTuning();
    setSampleRate (44100.0f);
    Knobs8 knobs;
    knobs.fill (64);
    applyParams (knobs, true);
}

const char* DigiPro::name() const
{
    return voice::kindName (g_names, voiceKind);
}

const ParamInfo* DigiPro::paramInfos() const
{
    return g_knobs;
}

bool DigiPro::audioRate (unsigned index) const
{
    return index == 0 || index == 1 || index == 2 || index == 5 || index == 6;
}

std::vector<Coefficient> DigiPro::coefficients()
{
    return {
        { "attackMs", &attackMs, 0.5f, 200.0f },
        { "decayMs", &decayMs, 20.0f, 30000.0f },
        { "sustain", &sustain, 0.0f, 1.0f },
        { "outGain", &outGain, 0.02f, 4.0f },
    };
}

void DigiPro::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    ampEnv.setSampleRate (sampleRate);
    filter.sampleRate = sampleRate;
    output.setSampleRate (sampleRate);
    noiseScale = voice::noiseGain (sampleRate);
    noiseSeed = 0x5AB3C1D7u;
    for (Smoother* s : { &waveKnob, &fold, &detune, &noise, &bright, &res, &grit })
        s->setSampleRate (sampleRate);
    std::copy (std::begin (g_startPhases), std::end (g_startPhases), phase.begin());
    held = 0.0f;
    holdCount = 0.0f;
    for (unsigned i = 0; i < kHarmonics; ++i)
        harmonic[i] = 1.0f / (float) (i + 1);
}

void DigiPro::applyParams (const Knobs8& knobs, bool snap)
{
    const auto u = [&knobs] (unsigned i) { return byteOf (knobs[i]) / 127.0f; };
    waveKnob.set (u (0), snap);
    fold.set (u (2), snap);
    detune.set (0.0002f * std::pow (300.0f, u (3)), snap);
    noise.set (u (4), snap);
    bright.set (180.0f * std::pow (94.44444f, u (5)), snap);
    res.set (0.5f * std::pow (24.0f, u (6)), snap);
    grit.set (u (7), snap);
    pitch.update (note, knobs[1]);
    gain = outGain * 0.6f;
}

void DigiPro::trigger (const Knobs8& knobs, float velocity)
{
    applyParams (knobs, true);
    ampEnv.configure (attackMs, decayMs, sustain, releaseMs);
    if (ampEnv.idle())
    {
        std::copy (std::begin (g_startPhases), std::end (g_startPhases), phase.begin());
        noiseState = noiseSeed;
        filter.clear();
        output.clear();
    }
    ampEnv.trigger (voice::clamp01 (velocity));
}

bool DigiPro::audible() const
{
    return ! ampEnv.idle() || output.ringing();
}

void DigiPro::silence()
{
    ampEnv.configure (0.5f, decayMs, sustain, 1.0f);
    ampEnv.release();
}

void DigiPro::harmonicWeights (float w, float* weights) const
{
    const float e = 3.0f * w - 2.0f;
    const float two = std::exp2 (e);
    const float three = std::exp2 (e * kLog2Of3);
    const float powers[kHarmonics] = { 1.0f, two, three, two * two, std::exp2 (e * kLog2Of5), two * three, std::exp2 (e * kLog2Of7), two * two * two };
    for (unsigned n = 0; n < kHarmonics; ++n)
        weights[n] = harmonic[n] * powers[n];
}

float DigiPro::waveform (float p, float w, float dt) const
{
    float weights[kHarmonics];
    if (voiceKind == Kind::Ddrw)
        harmonicWeights (w, weights);
    return waveformWith (p, w, dt, weights);
}

float DigiPro::waveformWith (float p, float w, float dt, const float* weights) const
{
    if (voiceKind == Kind::Ddrw)
    {
        const float s1 = std::sin (voice::kTwoPi * p);
        // sin (n x) from sin ((n - 1) x) and sin ((n - 2) x)
        const float c2 = 2.0f * std::cos (voice::kTwoPi * p);
        float previous = 0.0f;
        float current = s1;
        float sum = current * weights[0];
        for (unsigned n = 1; n < kHarmonics; ++n)
        {
            const float next = c2 * current - previous;
            previous = current;
            current = next;
            sum += current * weights[n];
        }
        return 0.8f * sum;
    }

    const float sq = p < 0.5f ? 1.0f : -1.0f;
    const float saw = 2.0f * p - 1.0f;
    float sawC = saw;
    float sqC = sq;
    if (dt > 0.0f)
    {
        const float b1 = voice::stepCorrection (p, dt);
        float p2 = p + 0.5f;
        if (p2 >= 1.0f)
            p2 -= 1.0f;
        sawC = saw - b1;
        sqC = sq + b1 - voice::stepCorrection (p2, dt);
    }
    const float u = 3.0f * voice::clamp01 (w);
    const float tri = 2.0f * std::fabs (saw) - 1.0f;
    if (u < 1.0f)
    {
        const float s1 = std::sin (voice::kTwoPi * p);
        return s1 + (tri - s1) * u;
    }
    if (u < 2.0f)
        return tri + (sawC - tri) * (u - 1.0f);
    return sawC + (sqC - sawC) * (u - 2.0f);
}

void DigiPro::render (float* left, float* right, unsigned frames)
{
    cursor.frame = 0;
    cursor.inRender = true;
    Machine::render (left, right, frames);
    cursor.inRender = false;
}

void DigiPro::renderMono (float* out, unsigned frames)
{
    const float f0 = pitch.blockHz();
    const unsigned count = voiceKind == Kind::Ddrw ? 2u : 6u;
    const float spreadStep = 1.0f / (float) (count - 1);
    const bool added = voiceKind == Kind::Ddrw;

    const unsigned at = cursor.begin();
    const float* modWave = modulationOf (audioRateIn, 0);
    const float* modTune = modulationOf (audioRateIn, 1);
    const float* modFold = modulationOf (audioRateIn, 2);
    const float* modBright = modulationOf (audioRateIn, 5);
    const float* modRes = modulationOf (audioRateIn, 6);

    float weights[kHarmonics];
    float weightsFor = -1.0f; // the WAVE value the weights were made for

    for (unsigned i = 0; i < frames; ++i)
    {
        float w = waveKnob.next();
        float F = fold.next();
        const float H = detune.next();
        const float N = noise.next();
        float B = bright.next();
        float R = res.next();

        float f = f0;
        if (modWave != nullptr)
            w = voice::clamp01 (w + modWave[at + i]);
        if (modTune != nullptr)
            f = f0 * std::exp2 (3.96875f * modTune[at + i]);
        if (modFold != nullptr)
            F = voice::clamp01 (F + modFold[at + i]);
        if (modBright != nullptr)
            B = voice::clampTo (B * std::exp2 (6.561394f * modBright[at + i]), 180.0f, 17000.0f);
        if (modRes != nullptr)
            R = voice::clampTo (R * std::exp2 (4.5849624f * modRes[at + i]), 0.5f, 12.0f);

        filter.set (std::max (std::min (0.45f * sampleRate, B), 10.0f), 1.0f / std::max (R, 0.05f));
        const float G = grit.next();

        if (added && w != weightsFor)
        {
            harmonicWeights (w, weights);
            weightsFor = w;
        }

        float s = 0.0f;
        for (unsigned z = 0; z < count; ++z)
        {
            const float inc = (1.0f + 2.0f * H * ((float) z * spreadStep - 0.5f)) * f / sampleRate;
            phase[z] = wrapUp (phase[z] + inc);
            s += waveformWith (phase[z], w, inc, weights);
        }
        s /= (float) count;

        if (F > 0.0f)
        {
            const float y = std::sin ((6.0f * F + 1.0f) * s * voice::kPi * 0.5f);
            s += std::min (1.6f * F, 1.0f) * (y - s);
        }

        if (N > 0.0f)
        {
            std::uint32_t x = noiseState;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            noiseState = x;
            s = s * (1.0f - 0.7f * N) + noiseScale * (float) (std::int32_t) x * (1.0f / 2147483648.0f) * N;
        }

        filter.process (s * gain);
        float o = filter.low + std::min ((R - 0.5f) / 11.5f, 1.0f) * filter.band * 0.8f;

        if (G > 0.0f)
        {
            holdCount += 1.0f;
            const float period = 15.0f * G + 1.0f;
            if (holdCount >= period)
            {
                holdCount -= period;
                const float bits = 16.0f - 11.0f * G;
                if (bits < 24.0f)
                {
                    const float q = std::exp2 (bits - 1.0f);
                    const float scaled = o * q;
                    const float sign = scaled > 0.0f ? 1.0f : (scaled < 0.0f ? -1.0f : 0.0f);
                    o = std::trunc (scaled + 0.49999997f * sign) / q;
                }
                held = o;
            }
            else
            {
                o = held;
            }
        }

        out[i] += output.process (o, ampEnv.next());
    }
    cursor.advance (frames);
}
} // namespace mm
} // namespace engine
