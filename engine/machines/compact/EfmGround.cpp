#include "engine/machines/compact/EfmGround.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace efm
{
namespace
{
const char* const g_names[] = { "GND-SW", "GND-PU" };
} // namespace

const ParamPoint Ground::decayPoints[3] = { { 0, 10.0f }, { 64, 65.0f }, { 127, 2000.0f } };

Ground::Ground (Kind newKind, Flavour newFlavour) : voiceKind (newKind), flavour (newFlavour)
{
    applyTuning();
    check();
    describe();
    setSampleRate (44100.0f);
}

const char* Ground::name() const
{
    return voice::kindName (g_names, voiceKind);
}

std::vector<Coefficient> Ground::coefficients()
{
    return {
        { "pitchLo", &pitchLo, 10.0f, 500.0f },
        { "pitchHi", &pitchHi, 200.0f, 8000.0f },
        { "decayLo", &decayLo, 0.5f, 80.0f },
        { "decayHi", &decayHi, 40.0f, 4000.0f },
        { "shapeLo", &shapeLo, 0.0f, 1.0f },
        { "shapeHi", &shapeHi, 0.0f, 1.0f },
        { "filterLo", &filterLo, 100.0f, 4000.0f },
        { "filterHi", &filterHi, 2000.0f, 18000.0f },
        { "filterQ", &filterQ, 0.3f, 8.0f },
        { "dirtMax", &dirtMax, 0.0f, 3.0f },
        { "holdDepth", &holdDepth, 0.02f, 1.0f },
        { "attackMs", &attackMs, 0.5f, 40.0f },
        { "outGain", &outGain, 0.02f, 4.0f },
    };
}

void Ground::check() noexcept
{
    if (! voice::usable (pitchLo, pitchHi, 4.0f))
    {
        pitchLo = 20.0f;
        pitchHi = 2000.0f;
    }
    if (! voice::usable (decayLo, decayHi, 6.0f))
        decayHi = 60.0f * decayLo;
    if (! voice::usable (filterLo, filterHi, 4.0f))
    {
        filterLo = 200.0f;
        filterHi = 16000.0f;
    }
    filterQ = std::max (filterQ, 4.0f);
    dirtMax = std::max (dirtMax, 0.6f);
    shapeHi = std::max (shapeHi, shapeLo + 0.8f);
    holdDepth = std::min (holdDepth, 0.3f);
    outGain = voiceKind == Kind::Pu ? 0.8f : 1.6f;
}

void Ground::describe() noexcept
{
    const bool pulse = voiceKind == Kind::Pu;
    infos[0] = voice::rangeKnob ("PITCH", "pitch of the oscillator", ParamUnit::Hertz, pitchLo, pitchHi, ParamCurve::Exponential);
    infos[1] = voice::rangeKnob ("DECAY", "how long it rings", ParamUnit::Millis, 10.0f, 2000.0f, ParamCurve::Exponential);
    infos[1].points = decayPoints;
    infos[1].pointCount = 3;
    infos[2] = pulse ? voice::rangeKnob ("WIDTH", "the pulse's width: square and hollow to thin and nasal", ParamUnit::Percent, 100.0f * shapeLo, 100.0f * shapeHi, ParamCurve::Linear)
                     : voice::rangeKnob ("SHAPE", "saw through to triangle", ParamUnit::Percent, 100.0f * shapeLo, 100.0f * shapeHi, ParamCurve::Linear);
    infos[3] = voice::rangeKnob ("FILTER", "where the filter sits", ParamUnit::Hertz, filterLo, filterHi, ParamCurve::Exponential);
    infos[4] = voice::rangeKnob ("RES", "resonance of that filter", ParamUnit::Ratio, 0.5f, filterQ, ParamCurve::Exponential);
    infos[5] = voice::rangeKnob ("DIRT", "saturation after the voice: warm, then broken up", ParamUnit::Percent, 0.0f, 100.0f * dirtMax, ParamCurve::Linear);
    infos[6] = voice::rangeKnob ("BODY", "a sine an octave below, under the oscillator", ParamUnit::Percent, 0.0f, 80.0f, ParamCurve::Linear);
    infos[7] = voice::rangeKnob ("HOLD", "below centre holds the hit before it decays, above centre shortens the decay", ParamUnit::Count, 0.0f, 127.0f, ParamCurve::Linear);
}

void Ground::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    inverseRate = 1.0f / sampleRate;
    filter.sampleRate = sampleRate;
    dc.setRate (sampleRate);
}

void Ground::trigger (const Knobs8& knobs, float velocity)
{
    const float sr = sampleRate;
    const auto u = [&knobs] (unsigned i) { return voice::unit (knobs[i]); };
    const float phi = freeAmount;
    const std::uint32_t seed = freeSeed;
    const bool humanised = phi > 0.5f;
    const float spread = std::min (2.0f * (phi - 0.5f), 1.0f);

    float f = pitchLo * std::pow (pitchHi / pitchLo, u (0));
    if (pitchRatio != 1.0f)
        f *= pitchRatio;
    if (humanised)
        f *= std::exp2 (voice::freeSigned (seed, Draws::detune) * spread * 6.0f / 1200.0f);
    frequency = f;

    const bool idle = ! amp.active();
    float startPhase = 0.0f;
    fadeLength = 0;
    fadeCounter = 0;
    if (idle && phi > 0.0f)
    {
        startPhase = voice::freeSigned (seed, Draws::startPhase) * voice::clampTo ((f - 60.0f) / 90.0f, 0.0f, 1.0f) * 0.5f * phi;
        if (startPhase != 0.0f)
            fadeLength = (std::uint32_t) std::ceil (sr * std::fabs (std::sin (voice::kTwoPi * startPhase)) * 1.5f / (std::max (f, 20.0f) * voice::kTwoPi));
    }

    const float decayMs = voice::breakpoint (decayPoints, (float) std::min<int> (knobs[1], 127)) * decayFactorFor (knobs[7], holdDepth);
    amp.setFactor (std::exp (-voice::kLn10 / (std::max (decayMs, 0.2f) * 0.001f * sr)));
    amp.attackStep = 1.0f / (std::max (attackMs, 0.5f) * 0.001f * sr);
    const auto holdSamples = (std::uint32_t) (sr * holdMsFor (knobs[7]) / 1000.0f);

    shape = shapeLo + (shapeHi - shapeLo) * u (2);

    const float cutoff = filterLo * std::pow (filterHi / filterLo, u (3));
    const float q = 0.5f * std::pow (2.0f * filterQ, u (4));
    filter.set (std::max (std::min (cutoff, 0.45f * sr), 10.0f), 1.0f / std::max (q, 0.05f));

    dirt = u (5) * dirtMax;
    drive = 8.0f * dirt + 1.0f;
    dirtScale = (dirt > 0.0f ? std::sqrt (std::tanh (drive) / drive) : 1.0f) / std::tanh (drive);
    body = 0.8f * u (6);
    outputScale = 0.6f * outGain;

    if (idle)
    {
        if (startPhase != 0.0f)
        {
            phase = voice::fraction (startPhase);
            subPhase = voice::fraction (startPhase / 2.0f);
        }
        else
        {
            phase = subPhase = 0.0f;
        }
        filter.clear();
        dc.clear();
    }

    const float v = voice::clamp01 (velocity);
    float target = v;
    if (humanised)
        target = v * std::pow (10.0f, voice::freeSigned (seed, Draws::velocity) * spread * 0.0125f);
    amp.start (target, holdSamples);
}

bool Ground::audible() const
{
    return amp.active() || dc.ringing();
}

void Ground::silence()
{
    amp.cut (sampleRate);
}

void Ground::renderMono (float* out, unsigned frames)
{
    const bool pulse = voiceKind == Kind::Pu;
    const float inc = std::min (frequency * inverseRate, 0.45f);
    const float subInc = 0.5f * frequency * inverseRate;
    const float width = 0.5f + 0.45f * shape;

    for (unsigned i = 0; i < frames; ++i)
    {
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;

        float oscillator;
        if (pulse)
        {
            oscillator = voice::pulseWave (phase, inc, width);
        }
        else
        {
            const float e = 2.0f * phase - 1.0f;
            const float saw = e - voice::stepCorrection (phase, inc);
            const float triangle = 2.0f * std::fabs (e) - 1.0f;
            oscillator = saw + (triangle - saw) * shape;
        }

        filter.process (oscillator);
        float y = filter.low;

        if (body > 0.0f)
        {
            subPhase += subInc;
            if (subPhase >= 1.0f)
                subPhase -= std::floor (subPhase);
            y += std::sin (voice::kTwoPi * subPhase) * body;
        }

        y *= outputScale;
        if (dirt > 0.0f)
            y = std::tanh (y * drive) * dirtScale;

        if (fadeCounter < fadeLength)
        {
            y *= 0.5f - 0.5f * std::cos (((float) fadeCounter + 0.5f) * voice::kPi / (float) fadeLength);
            ++fadeCounter;
        }

        out[i] += dc.process (voice::clampTo (y * amp.next(), -1.0f, 1.0f));
    }
}
} // namespace efm
} // namespace engine
