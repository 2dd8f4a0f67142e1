#include "engine/machines/compact/EfmFm.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace efm
{
namespace
{
const char* const g_names[] = { "EFM-SD", "EFM-XT", "EFM-HH" };
} // namespace

float holdMsFor (std::uint8_t holdByte) noexcept
{
    if (holdByte >= 64)
        return 0.0f;
    const float below = (64.0f - (float) holdByte) / 64.0f;
    return 150.0f * below * below;
}

float decayFactorFor (std::uint8_t holdByte, float holdDepth) noexcept
{
    const unsigned b = holdByte > 127 ? 127u : holdByte;
    if (b < 65)
        return 1.0f;
    return std::pow (holdDepth, ((float) b - 64.0f) / 63.0f);
}

void Fm::Decay::set (float timeMs, float rate) noexcept
{
    factor = std::exp (-1.0f / (std::max (timeMs, 0.1f) * 0.001f * rate));
    step = (1.0f - factor) * 0.0001f;
}

Fm::Fm (Kind newKind, Flavour newFlavour) : voiceKind (newKind), flavour (newFlavour)
{
    switch (voiceKind)
    {
        case Kind::Sd:
            pitchLo = 120.0f;
            pitchHi = 450.0f;
            noiseMax = 0.7f;
            break;
        case Kind::Xt:
            pitchLo = 60.0f;
            pitchHi = 400.0f;
            pitchSweep = 1.2f;
            break;
        case Kind::Hh:
            pitchLo = 300.0f;
            pitchHi = 2000.0f;
            ratioHi = 20.0f;
            noiseMax = 0.6f;
            noiseHz = 9000.0f;
            decayHi = 300.0f;
            break;
    }

    applyTuning();
    check();

    switch (voiceKind)
    {
        case Kind::Sd:
            noiseHz = 3800.0f;
            noiseQ = 0.6f;
            outGain *= 3.4f;
            break;
        case Kind::Xt:
            noiseQ = 0.9f;
            noiseMax = 1.6f;
            noiseHz = 1400.0f;
            outGain *= 4.5f;
            break;
        case Kind::Hh:
            pitchLo = 700.0f;
            pitchHi = 5000.0f;
            indexLo = 0.5f;
            indexHi = 12.0f;
            indexDecayLo = 2.0f;
            indexDecayHi = 250.0f;
            outGain *= 1.26f;
            break;
    }

    describe();
    setSampleRate (44100.0f);
}

const char* Fm::name() const
{
    return voice::kindName (g_names, voiceKind);
}

RoleHint Fm::roleHint() const
{
    switch (voiceKind)
    {
        case Kind::Sd: return RoleHint::Snare;
        case Kind::Xt: return RoleHint::Membrane;
        case Kind::Hh: return RoleHint::Hat;
    }
    return RoleHint::Snare;
}

std::vector<Coefficient> Fm::coefficients()
{
    return {
        { "pitchLo", &pitchLo, 20.0f, 2000.0f },
        { "pitchHi", &pitchHi, 60.0f, 6000.0f },
        { "decayLo", &decayLo, 2.0f, 80.0f },
        { "decayHi", &decayHi, 40.0f, 3000.0f },
        { "ratioLo", &ratioLo, 0.25f, 4.0f },
        { "ratioHi", &ratioHi, 1.0f, 32.0f },
        { "indexLo", &indexLo, 0.0f, 4.0f },
        { "indexHi", &indexHi, 0.5f, 24.0f },
        { "indexDecayLo", &indexDecayLo, 1.0f, 60.0f },
        { "indexDecayHi", &indexDecayHi, 20.0f, 1500.0f },
        { "indexSustain", &indexSustain, 0.0f, 1.0f },
        { "pitchSweep", &pitchSweep, 0.0f, 8.0f },
        { "pitchSweepMs", &pitchSweepMs, 1.0f, 200.0f },
        { "noiseMax", &noiseMax, 0.0f, 2.0f },
        { "noiseHz", &noiseHz, 500.0f, 16000.0f },
        { "noiseQ", &noiseQ, 0.3f, 6.0f },
        { "feedback", &feedback, 0.0f, 1.0f },
        { "dirtMax", &dirtMax, 0.0f, 3.0f },
        { "holdDepth", &holdDepth, 0.02f, 1.0f },
        { "attackMs", &attackMs, 0.5f, 40.0f },
        { "outGain", &outGain, 0.02f, 4.0f },
    };
}

void Fm::check() noexcept
{
    if (! voice::usable (pitchLo, pitchHi, 2.5f))
        pitchHi = 4.0f * pitchLo;
    if (! voice::usable (decayLo, decayHi, 6.0f))
    {
        decayLo = 8.0f;
        decayHi = 900.0f;
    }
    if (! voice::usable (ratioLo, ratioHi, 4.0f))
    {
        ratioLo = 0.5f;
        ratioHi = 12.0f;
    }
    if (! voice::usable (indexDecayLo, indexDecayHi, 5.0f))
    {
        indexDecayLo = 2.0f;
        indexDecayHi = 400.0f;
    }
    if (indexLo + 6.0f > indexHi)
        indexHi = indexLo + 6.0f;
    noiseMax = std::max (noiseMax, 0.5f);
    dirtMax = std::max (dirtMax, 0.6f);
    holdDepth = std::min (holdDepth, 0.3f);
}

void Fm::describe() noexcept
{
    infos[0] = voice::rangeKnob ("PITCH", "pitch of the carrier", ParamUnit::Hertz, pitchLo, pitchHi, ParamCurve::Exponential);
    infos[1] = voice::rangeKnob ("DECAY", "how long it rings", ParamUnit::Millis, decayLo, decayHi, ParamCurve::Exponential);
    infos[2] = voice::rangeKnob ("RATIO", "the modulator against the carrier", ParamUnit::Ratio, ratioLo, ratioHi, ParamCurve::Exponential);
    infos[3] = voice::rangeKnob ("INDEX", "how hard it modulates", ParamUnit::Ratio, indexLo, indexHi, ParamCurve::Linear);
    infos[4] = voice::rangeKnob ("IDXDEC", "how fast the index falls", ParamUnit::Millis, indexDecayLo, indexDecayHi, ParamCurve::Exponential);
    infos[5] = voice::rangeKnob ("NOISE", "the noise layer", ParamUnit::Percent, 0.0f, 100.0f * noiseMax, ParamCurve::Linear);
    infos[6] = voice::rangeKnob ("DIRT", "saturation after the voice: warm, then broken up", ParamUnit::Percent, 0.0f, 100.0f * dirtMax, ParamCurve::Linear);
    infos[7] = voice::rangeKnob ("HOLD", "below centre holds the hit before it decays, above centre shortens the decay", ParamUnit::Count, 0.0f, 127.0f, ParamCurve::Linear);
}

void Fm::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    noiseFilter.sampleRate = sampleRate;
    dc.setRate (sampleRate);
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x3C5A9E11u);
}

void Fm::trigger (const Knobs8& knobs, float velocity)
{
    const float sr = sampleRate;
    const auto u = [&knobs] (unsigned i) { return voice::unit (knobs[i]); };
    const float phi = freeAmount;
    const std::uint32_t seed = freeSeed;
    const bool humanised = phi > 0.5f;
    const float spread = std::min (2.0f * (phi - 0.5f), 1.0f);

    // HOLD
    const float holdMs = holdMsFor (knobs[7]);
    const float shorten = decayFactorFor (knobs[7], holdDepth);

    // carrier
    float f = pitchLo * std::pow (pitchHi / pitchLo, u (0));
    if (pitchRatio != 1.0f)
        f = std::min (0.4f * sr, f * pitchRatio);
    if (humanised)
        f *= std::exp2 (voice::freeSigned (seed, Draws::detune) * spread * 6.0f / 1200.0f);
    frequency = f;

    // a random start phase, only for a hit from silence
    const bool idle = ! amp.active();
    float startPhase = 0.0f;
    fadeLength = 0;
    fadeCounter = 0;
    if (idle && phi > 0.0f)
    {
        const float x = (1.0f + pitchSweep) * f;
        startPhase = voice::freeSigned (seed, Draws::startPhase) * voice::clampTo ((x - 60.0f) / 90.0f, 0.0f, 1.0f) * 0.5f * phi;
        if (startPhase != 0.0f)
            fadeLength = (std::uint32_t) std::ceil (sr * std::fabs (std::sin (voice::kTwoPi * startPhase)) * 1.5f / (std::max (x, 20.0f) * voice::kTwoPi));
    }

    // amplitude
    const float decayMs = shorten * decayLo * std::pow (decayHi / decayLo, u (1));
    amp.setFactor (std::exp (-voice::kLn10 / (std::max (decayMs, 0.2f) * 0.001f * sr)));
    amp.attackStep = 1.0f / (std::max (attackMs, 0.5f) * 0.001f * sr);
    const auto holdSamples = (std::uint32_t) (sr * holdMs / 1000.0f);

    // modulator and index
    ratio = ratioLo * std::pow (ratioHi / ratioLo, u (2));
    index = indexLo + (indexHi - indexLo) * u (3);
    indexEnv.set (indexDecayLo * std::pow (indexDecayHi / indexDecayLo, u (4)), sr);
    indexEnv.level = 1.0f;

    // dirt and output
    dirt = u (6) * dirtMax;
    drive = 8.0f * dirt + 1.0f;
    dirtScale = (dirt > 0.0f ? std::sqrt (std::tanh (drive) / drive) : 1.0f) / std::tanh (drive);
    outputScale = 0.6f * outGain;

    // sweep
    sweepDepth = f * pitchSweep;
    sweepEnv.level = sweepDepth;
    sweepEnv.set (pitchSweepMs, sr);

    // noise
    float centre = noiseHz;
    if (voiceKind == Kind::Hh && pitchRatio != 1.0f)
        centre = std::min (centre * pitchRatio, 16000.0f);
    noiseFilter.set (std::max (std::min (centre, 0.45f * sr), 10.0f), 1.0f / std::max (noiseQ, 0.05f));
    noiseEnv.setFactor (amp.factor);
    noiseEnv.attackStep = 1.0f / (0.0005f * sr);

    if (idle)
    {
        if (startPhase != 0.0f)
        {
            carrierPhase = voice::fraction (startPhase);
            modulatorPhase = voice::fraction (startPhase * ratio);
        }
        else
        {
            carrierPhase = modulatorPhase = 0.0f;
        }
        previousModulator = 0.0f;
        if (phi > 0.0f)
        {
            std::uint32_t x = voice::freeHash (seed, Draws::noiseSeed);
            x ^= x >> 16;
            noise.state = x | 1u;
        }
        else
        {
            noise.restart();
        }
        noiseFilter.clear();
        dc.clear();
    }

    const float v = voice::clamp01 (velocity);
    float target = v;
    if (humanised)
        target = v * std::pow (10.0f, voice::freeSigned (seed, Draws::velocity) * spread * 0.0125f);
    amp.start (target, holdSamples);
    noiseEnv.start (v * u (5) * noiseMax, holdSamples);
}

bool Fm::audible() const
{
    return amp.active() || dc.ringing();
}

void Fm::silence()
{
    amp.cut (sampleRate);
    noiseEnv.cut (sampleRate);
}

void Fm::renderMono (float* out, unsigned frames)
{
    const float sr = sampleRate;
    const float sustainShare = indexSustain;
    for (unsigned i = 0; i < frames; ++i)
    {
        const float indexLevel = indexEnv.next();
        const float sweep = sweepEnv.next();

        const float fc = frequency + sweep;
        const float fm = ratio * fc;
        carrierPhase += fc / sr;
        if (carrierPhase >= 1.0f)
            carrierPhase -= std::floor (carrierPhase);
        modulatorPhase += fm / sr;
        if (modulatorPhase >= 1.0f)
            modulatorPhase -= std::floor (modulatorPhase);

        const float m = std::sin (voice::kTwoPi * modulatorPhase + previousModulator * feedback);
        previousModulator = m;
        float y = std::sin (m * index * ((1.0f - sustainShare) * indexLevel + sustainShare) + voice::kTwoPi * carrierPhase);

        y *= amp.next();

        if (fadeCounter < fadeLength)
        {
            y *= 0.5f - 0.5f * std::cos (((float) fadeCounter + 0.5f) * voice::kPi / (float) fadeLength);
            ++fadeCounter;
        }

        const float noiseLevel = noiseEnv.next();
        if (noiseLevel > 0.0f)
        {
            noiseFilter.process (noiseGain * noise.next());
            y += noiseFilter.band * noiseLevel;
        }

        y *= outputScale;
        if (dirt > 0.0f)
            y = std::tanh (y * drive) * dirtScale;

        out[i] += dc.process (voice::clampTo (y, -1.0f, 1.0f));
    }
}
} // namespace efm
} // namespace engine
